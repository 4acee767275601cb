// bench_plain_reader DIR: walks DIR, opens every file whose name ends in ".map" and reads it whole
// into one reused buffer; prints the number of files and bytes. The least any lister must do.

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Totals {
    long long files = 0;
    long long bytes = 0;
};

void ReadFile(const std::string& path, std::vector<char>& buf, Totals& t) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0)
        t.bytes += n;
    ::close(fd);
    ++t.files;
}

void Walk(const std::string& dir, std::vector<char>& buf, Totals& t) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        std::string path = dir + "/" + name;
        if (e->d_type == DT_DIR) {
            Walk(path, buf, t);
            continue;
        }
        size_t len = std::strlen(name);
        if (len > 4 && std::strcmp(name + len - 4, ".map") == 0)
            ReadFile(path, buf, t);
    }
    ::closedir(d);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: bench_plain_reader DIR\n");
        return 2;
    }
    std::vector<char> buf(1 << 16);
    Totals t;
    Walk(argv[1], buf, t);
    std::printf("%lld files, %lld bytes\n", t.files, t.bytes);
    return 0;
}
