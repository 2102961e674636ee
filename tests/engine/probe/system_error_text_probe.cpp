// Prints platform::SystemErrorText for each code given, one a line: the
// locale tests run it with the environment of the user they play.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/error_text.h"

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) std::printf("%s\n", platform::SystemErrorText(std::atoi(argv[i])).c_str());
    return 0;
}
