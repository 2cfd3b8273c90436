/*
 * Pushes an override cursor when built and pops one when destroyed, if any remains.
 */
#include "BusyPointer.h"

#include <QApplication>

BusyPointer::BusyPointer(Qt::CursorShape shape)
{
    QApplication::setOverrideCursor(shape);
}

BusyPointer::~BusyPointer()
{
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
