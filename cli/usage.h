// The banner and the usage screen.
#pragma once

enum class BannerEnd { OneNewline, TwoNewlines };

void print_banner(BannerEnd end);

void print_usage();
