// The cause of a failed system call as a value that the call hands back, so that the report
// made at the failure site describes the failure it is about and no other.
#pragma once

// The error code of the failure, in the numbering of <cerrno> on every system, which
// describe_error_code words. A call that succeeded gives no_error; a failure that no system
// call explains has the code 0, which reads "Error 0".
struct SystemError {
    bool failed = false;
    int code = 0;

    explicit operator bool() const {
        return failed;
    }
};

inline constexpr SystemError no_error{};

// A failure with the system's error code.
constexpr SystemError error_of(int code) {
    return {true, code};
}

// A failure that no system call explains, such as a file that ended before the size the system
// gave for it: reported with the code 0, as the host's own tools reported such failures.
inline constexpr SystemError unexplained_failure{true, 0};

// How a call with more than one way to end ended, and the cause where that was a failure.
template <typename Outcome> struct Result {
    Outcome outcome;
    SystemError error;
};
