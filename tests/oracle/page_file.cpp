/*
 * Parses an expected-page file line by line into a PageFile. A leading keyword either fills fields
 * from the rest of its line or, for chars and attrs, chooses the grid that the following hex rows
 * join. An unknown line before any grid, or an odd-length row, makes the result false but does not
 * stop the reading.
 */
#include "oracle/page_file.h"

#include <fstream>
#include <sstream>

namespace {

bool ReadHexRow(const std::string& line, std::vector<uint8_t>* row) {
  if (line.size() % 2 != 0) {
    return false;
  }
  for (size_t i = 0; i < line.size(); i += 2) {
    row->push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
  }
  return true;
}

}  // namespace

bool ReadPageFile(const std::string& path, PageFile* page) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bool sound = true;
  std::string line;
  std::vector<std::vector<uint8_t>>* grid = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "page") {
      words >> page->cols >> page->rows;
    } else if (word == "row") {
      words >> page->statusRow;
    } else if (word == "cursor") {
      std::pair<int, int> at;
      words >> at.first >> at.second;
      page->cursors.push_back(at);
    } else if (word == "spinner") {
      words >> page->spinnerCol >> page->spinnerRow >> std::hex >> page->spinnerAttr;
    } else if (word == "chars") {
      grid = &page->chars;
    } else if (word == "attrs") {
      grid = &page->attrs;
    } else if (grid != nullptr) {
      grid->emplace_back();
      // ReadHexRow stands before && so that rows after a faulty one are still read. An odd-length
      // row stays in the grid, empty, so later rows keep their positions.
      sound = ReadHexRow(word, &grid->back()) && sound;
    } else {
      sound = false;
    }
  }
  return sound;
}
