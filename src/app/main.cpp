#include "score/Version.h"

#include <cstdio>
#include <cstring>

// Until the score view exists the program only reports its version and usage.
int main(int argc, char** argv)
{
    std::printf("Corvantide5 %s\n", CvVersion::Text());
    std::printf("usage: corvantide5 [FILE...] [/a] [/p]\n"
                "  FILE  score files to open\n"
                "  /a    play after loading\n"
                "  /p    print\n");
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) return 0;
    return 0;
}
