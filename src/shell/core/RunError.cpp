#include "shell/core/RunError.h"

void RaiseError(int number, const QString& description, std::source_location where)
{
    throw RunError(number, description, int(where.line()));
}
