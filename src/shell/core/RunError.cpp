/*
 * Throws the error as a RunError, its unsigned line made int.
 */
#include "shell/core/RunError.h"

void RaiseError(int number, const QString& description, SourceLine where)
{
    throw RunError(number, description, int(where.line()));
}
