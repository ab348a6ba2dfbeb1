// A stand-in encoder that converts at once: called as the run calls the encoder
// (-y -i SOURCE options... OUTPUT), it prints one progress line, writes a small output
// file and ends with code 0. No Qt, so that it starts as fast as a program can.
#include <cstdio>

int main(int argc, char **argv)
{
    std::fprintf(stderr, "  Duration: 00:00:01.00, start: 0.000000, bitrate: 1000 kb/s\n"
                         "frame=   25 fps=0.0 q=2.0 size=       1kB time=00:00:01.00 bitrate=   8.0kbits/s speed=99x\n");
    if (argc < 2)
        return 1;
    std::FILE *out = std::fopen(argv[argc - 1], "wb");
    if (!out)
        return 1;
    std::fputs("instant output\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
