#include "shell/core/RunError.h"

void RaiseError(int number, const QString& description) { throw RunError(number, description); }
