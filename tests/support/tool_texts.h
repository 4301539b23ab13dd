// What the tool prints that many tests expect whole: the banner every run opens with, the usage,
// and the hint that follows a refusal of the words; and how a test names the words it ran.
#pragma once

#include <string>
#include <vector>

inline const std::string banner = "Zelmor 1.01 Area maintenance for message and file areas\n";

inline const std::string usage = "Syntax: Zelmor MESSAGES SORT ALL\n"
                                 "        Zelmor MESSAGES SORT lower upper\n"
                                 "        Zelmor MESSAGES MOVE lower upper destination\n"
                                 "        Zelmor MESSAGES AREAS\n"
                                 "\n"
                                 "        Zelmor FILES SORT ALL\n"
                                 "        Zelmor FILES SORT lower upper\n"
                                 "        Zelmor FILES MOVE lower upper destination\n"
                                 "        Zelmor FILES AREAS\n";

inline const std::string usage_hint = "; run Zelmor with no words to see the usage\n";

// Each word in brackets, so that empty words and blanks show.
inline std::string described(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}
