/*
 * Keeps a one-way, process-wide flag, unsynchronized: set it before threads read it.
 */
#include "HelperRole.h"

namespace {

bool g_helper = false;

} // namespace

void BecomeFilesHelper()
{
    g_helper = true;
}

bool IsFilesHelper()
{
    return g_helper;
}
