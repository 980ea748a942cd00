#pragma once

// The Windows API as every file of the Win32 platform includes it, instead of <windows.h>.
// The build defines UNICODE (the wide "W" functions), WIN32_LEAN_AND_MEAN, NOMINMAX and the
// oldest Windows it runs on for the whole library (CMakeLists.txt).
#include <windows.h>

// windows.h names MessageBox as a macro for MessageBoxW, which would rename the program's own
// ticker::MessageBox (platform/message_box.h) in every file that includes both, and the class
// would not be the same one in those files as elsewhere. Call MessageBoxW by its name.
#undef MessageBox
