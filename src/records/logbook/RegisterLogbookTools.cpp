/*
 * Hands the tool table a factory that returns a new LogBook at each call.
 */
#include "RegisterLogbookTools.h"

#include "LogBook.h"
#include "shell/tool/ToolTable.h"

void RegisterLogbookTools()
{
    RegisterToolWindow("LogBook", [] { return new LogBook; });
}
