// Build-time tool: reads a UTF-8 text file and writes a C++ source that defines its content as
// UTF-16LE bytes with a leading byte-order mark and CR LF line ends, without a terminating NUL.
// Usage: embed_text INPUT OUTPUT SYMBOL
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/Text.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: embed_text INPUT OUTPUT SYMBOL\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "embed_text: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) content.erase(0, 3);
    // Every line end becomes CR LF, whatever the checkout made of it.
    content = text::ReplaceAll(text::ReplaceAll(content, "\r\n", "\n"), "\n", "\r\n");
    std::string bytes = "\xFF\xFE" + text::Utf8ToUtf16Le(content);

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// Generated from " << argv[1] << "\n";
    out << "extern const unsigned char " << argv[3] << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n";
        out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ",";
    }
    out << "\n};\n";
    out << "extern const unsigned long " << argv[3] << "Size = " << bytes.size() << ";\n";
    return out ? 0 : 1;
}
