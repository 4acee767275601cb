// bench_make_maps DIR N: writes N calibration files of about 3.7 KB each into 20 folders below DIR.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: bench_make_maps DIR N\n");
        return 2;
    }
    const std::string root = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const int folders = 20;
    ::mkdir(root.c_str(), 0755);
    for (int f = 0; f < folders; ++f)
        ::mkdir((root + "/region-" + std::to_string(f)).c_str(), 0755);

    std::string points;
    char line[160];
    for (int i = 1; i <= 30; ++i) {
        if (i <= 4)
            std::snprintf(line, sizeof line,
                          "Point%02d,xy,%5d,%5d,in, deg,  55, 30.0000,N,  37, 15.0000,E, grid,   ,"
                          "           ,           ,N\r\n",
                          i, i * 100, i * 80);
        else
            std::snprintf(line, sizeof line,
                          "Point%02d,xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,"
                          "           ,           ,N\r\n",
                          i);
        points += line;
    }
    const std::string tail =
        "Projection Setup,     0.000000000,    39.000000000,     1.000000000,   7500000.00,0.00,,,,,\r\n"
        "Map Feature = MF ; Map Comment = MC     These follow if they exist\r\n"
        "Track File = TF      These follow if they exist\r\n"
        "Moving Map Parameters = MM?    These follow if they exist\r\n"
        "MM0,Yes\r\nMMPNUM,4\r\n"
        "MMPXY,1,0,0\r\nMMPXY,2,8000,0\r\nMMPXY,3,8000,6000\r\nMMPXY,4,0,6000\r\n"
        "MMPLL,1,  37.250000,  55.500000\r\nMMPLL,2,  37.750000,  55.500000\r\n"
        "MMPLL,3,  37.750000,  55.250000\r\nMMPLL,4,  37.250000,  55.250000\r\n"
        "MM1B,4.583996\r\nMOP,Map Open Position,0,0\r\nIWH,Map Image Width/Height,8000,6000\r\n";

    for (long i = 0; i < count; ++i) {
        const long f = i % folders;
        const std::string n = std::to_string(i);
        std::string text =
            "OziExplorer Map Data File Version 2.2\r\nSheet " + n + "\r\nC:\\Maps\\Region " +
            std::to_string(f) + "\\sheet-" + n +
            ".jpg\r\n1 ,Map Code,\r\n"
            "Pulkovo 1942 (2),WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\n"
            "Magnetic Variation,,,E\r\n"
            "Map Projection,Transverse Mercator,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n" +
            points + tail;
        const std::string path = root + "/region-" + std::to_string(f) + "/sheet-" + n + ".map";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
