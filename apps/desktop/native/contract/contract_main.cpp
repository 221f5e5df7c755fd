// contract-gen SRC: writes the page's contract into the page's source folder
// SRC (contract/index.ts and platform/shellOperations.ts), leaving a file
// that already holds its text untouched (so the page's tools see no change).

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "apps/desktop/native/contract/page_module.h"

namespace {

bool write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream before;
    before << in.rdbuf();
    if (in && before.str() == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::cerr << "contract-gen: could not write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: contract-gen SRC\n";
        return 2;
    }
    const std::string src = argv[1];
    auto module = quorvane::contract::page_module();
    if (!module) {
        for (const std::string& fault : module.error())
            std::cerr << "contract-gen: " << fault << "\n";
        return 1;
    }
    const bool written = write_if_changed(src + "/contract/index.ts", *module) &&
                         write_if_changed(src + "/platform/shellOperations.ts",
                                          quorvane::contract::shell_operations_module());
    return written ? 0 : 1;
}
