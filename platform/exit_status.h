// The exit statuses of the tool, named once: success (including the usage screen and the
// silent no-op stops) and failure (every refusal or error that prints a message).
#pragma once

enum class ExitStatus : int {
    Success = 0,
    Failure = 1,
};
