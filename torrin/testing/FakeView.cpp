/*
 * Gives the fake window its scripted file dialog and splits its log into lines.
 */
#include "FakeView.h"

namespace torrin::test {

std::string FakeView::ChooseFile(const std::string& filter) {
    filters.push_back(filter);
    // An empty script answers as a cancelled dialog, with an empty text.
    if (files.empty()) return {};
    auto file = files.front();
    files.pop_front();
    return file;
}

std::vector<std::string> FakeView::LogLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\r\nb\r\n" gives {"a", "b"}: a closing CR LF adds no empty line.
    for (auto end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    if (start < log.size()) lines.push_back(log.substr(start));
    return lines;
}

}  // namespace torrin::test
