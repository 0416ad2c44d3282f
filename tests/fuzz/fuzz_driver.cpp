// A fuzz target without libFuzzer: runs it over every file named, and every file in the
// folders named, each whole and cut after every byte, as a reply cut short arrives. So the
// seeds run with every build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path named(argv[i]);
        if (fs::is_directory(named)) {
            for (const fs::directory_entry &entry : fs::directory_iterator(named)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(named);
        }
    }
    std::sort(files.begin(), files.end());
    size_t runs = 0;
    for (const fs::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        for (size_t cut = 0; cut <= bytes.size(); ++cut, ++runs)
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), cut);
    }
    std::printf("%zu files, %zu runs\n", files.size(), runs);
    // Nothing to run is a set-up fault, not a pass.
    return files.empty() ? 1 : 0;
}
