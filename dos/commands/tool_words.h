// The texts the DOS program prints whole: the banner, the usage, the short help and the words
// of the front end's refusals are the rules' own, the same bytes as the host build's.
#pragma once

#include "rules/command_texts.h"
