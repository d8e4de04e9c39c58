// Account files whose every byte must come back: lines with more than four fields, CR line ends,
// and zero bytes. The core, the window, its process and the unattended run each take the table
// through their own load and save (or refusal) and compare the bytes.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::test {

struct AccountFileCase {
    const char* name;
    std::string file;
    // Columns 0 to 3 of each row as loaded.
    std::vector<std::array<std::string, 4>> rows;
    // Whether the file was read completely: one that was not stays as it was, whatever happens.
    bool complete;
    // The file after a close that changed nothing; unused where the file must stay as it was.
    std::string saved;
    // Domain and IP of each account that the unattended run sends, in order.
    std::vector<std::pair<std::string, std::string>> updates;
};

inline void PrintTo(const AccountFileCase& fileCase, std::ostream* out) {
    *out << fileCase.name;
}

// What a window's close leaves of the file.
inline const std::string& bytesAfterClose(const AccountFileCase& fileCase) {
    return fileCase.complete ? fileCase.saved : fileCase.file;
}

// The words that say why a file with a zero byte was not read.
inline constexpr char kZeroByteReason[] = "文件含有零字节";

inline const std::vector<AccountFileCase>& accountFileCases() {
    using namespace std::string_literals;
    static const std::vector<AccountFileCase> cases = {
        {"FiveFieldsWithAnIp",
         "u1|p1|a.example.org|192.0.2.1|office server\r\nu2|p2|b.example.org|\r\n",
         {{"u1", "p1", "a.example.org", "192.0.2.1"}, {"u2", "p2", "b.example.org", ""}},
         true,
         "u1|p1|a.example.org|192.0.2.1|office server\r\nu2|p2|b.example.org|\r\n",
         {{"a.example.org", "192.0.2.1"}, {"b.example.org", ""}}},
        {"FiveFieldsWithoutAnIp",
         "u1|p1|a.example.org||office server\r\n",
         {{"u1", "p1", "a.example.org", ""}},
         true,
         "u1|p1|a.example.org||office server\r\n",
         {{"a.example.org", ""}}},
        // A note whose GBK character holds "|" as its second byte, and a last field left empty.
        {"SixFieldsWithAnIp",
         "u1|p1|a.example.org|192.0.2.1|\xD3|x|\nu2|p2|b.example.org|192.0.2.2\n",
         {{"u1", "p1", "a.example.org", "192.0.2.1"}, {"u2", "p2", "b.example.org", "192.0.2.2"}},
         true,
         "u1|p1|a.example.org|192.0.2.1|\xD3|x|\r\nu2|p2|b.example.org|192.0.2.2\r\n",
         {{"a.example.org", "192.0.2.1"}, {"b.example.org", "192.0.2.2"}}},
        {"SixFieldsWithoutAnIp",
         "u1|p1|a.example.org||\xB0\xEC\xB9\xAB\xCA\xD2|2\r\n",
         {{"u1", "p1", "a.example.org", ""}},
         true,
         "u1|p1|a.example.org||\xB0\xEC\xB9\xAB\xCA\xD2|2\r\n",
         {{"a.example.org", ""}}},
        // An old Mac editor's file: every line ends in CR alone, the last one too.
        {"CrOnly",
         "u1|p1|a.example.org|192.0.2.1\rnote\ru2|p2|b.example.org|\ru3|p3|c.example.org|"
         "192.0.2.3|x\r",
         {{"u1", "p1", "a.example.org", "192.0.2.1"},
          {"u2", "p2", "b.example.org", ""},
          {"u3", "p3", "c.example.org", "192.0.2.3"}},
         true,
         "u1|p1|a.example.org|192.0.2.1\r\nnote\r\nu2|p2|b.example.org|\r\nu3|p3|c.example.org|"
         "192.0.2.3|x\r\n",
         {{"a.example.org", "192.0.2.1"}, {"b.example.org", ""}, {"c.example.org", "192.0.2.3"}}},
        // A file with LF ends lines at LF only: a lone CR is a byte of its line.
        {"MixedCrLfAndCrLf",
         "u1|p1|a.example.org|192.0.2.1\r\nu2|p2|b.example.org|192.0.2.2|note\rmore\n"
         "u3|p3|c.example.org|\r\n",
         {{"u1", "p1", "a.example.org", "192.0.2.1"},
          {"u2", "p2", "b.example.org", "192.0.2.2"},
          {"u3", "p3", "c.example.org", ""}},
         true,
         "u1|p1|a.example.org|192.0.2.1\r\nu2|p2|b.example.org|192.0.2.2|note\rmore\r\n"
         "u3|p3|c.example.org|\r\n",
         {{"a.example.org", "192.0.2.1"}, {"b.example.org", "192.0.2.2"}, {"c.example.org", ""}}},
        // What comes before a zero byte shows, as of a file read in part, but the file is not the
        // window's to replace.
        {"ZeroByteInTheFirstLine",
         "u1|p\0w|a.example.org|\r\nu2|p2|b.example.org|\r\n"s,
         {},
         false,
         {},
         {}},
        {"ZeroByteInALaterLine",
         "u1|p1|a.example.org|\r\nu2|p2|b.exa\0mple.org|\r\n"s,
         {{"u1", "p1", "a.example.org", ""}, {"u2", "p2", "b.exa", ""}},
         false,
         {},
         {}},
    };
    return cases;
}

}  // namespace quorvel::test
