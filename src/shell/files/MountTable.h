#pragma once

// The system's table of mounts, and where a path really leads through its links: whether it lies on
// this PC's own disk or may reach a share.

#include "shell/files/DoorTypes.h"

#include <QByteArray>
#include <QString>

// Whether `path` leads to a share: a mount that is not known to be this PC's own disk, as the system's
// table of mounts names them. The local disk is the data folder's mount and every mount on its way up
// to "/" (a home or a data folder that is a mount of its own, at any depth), and any other mount of
// the same device (a bind mount). Every link on the way is followed, each read where it stands, and
// only on the local disk (a link itself answers); nothing is asked on another mount, a share's mount
// point included, wherever it is mounted. A path that reaches a share through two links (a file linked
// to "~/NAS/...", "~/NAS" a link to the share's mount) lies away as surely as one linked there
// straight. Always false in the helper itself, and without a data folder.
bool LiesAway(const QString& path);

// The link on the way to `path` that leads nowhere (LinkEnd), or an empty one when every link on the
// way leads somewhere, or the path lies away. Whatever is written through a link whose other side is
// missing lands on the local disk, hidden once the NAS mounts over it: nothing is made there without
// the keeper's word; through a loop or too many links the system itself reads and writes nothing.
LinkEnd LinkLeadsNowhere(const QString& path);

// Where `path` leads, every link on the way followed as LiesAway follows them (up to the first name on
// another mount, the rest as written): the place a keeper is named. Empty in the helper itself, and
// without a data folder.
QString LinkLeadsTo(const QString& path);

// The system's own bound on the links followed for one path (ELOOP).
inline constexpr int kMostLinks = 40;

// The share `path` leads to, as the table names it (its device and mount point): the same for every
// start while it stays mounted.
QByteArray MountIdOf(const QString& path);
