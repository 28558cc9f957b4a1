#pragma once
// What a user sees of a window: its pixels taken from the X server (XGetImage of the window, as a
// screenshot tool takes them), saved as a PNM file, and the words on it read back by tesseract,
// each with the box it is drawn in. Tests press where the words are drawn and check the texts as
// they show, mixed case, punctuation and all, rather than what the element tree says.
// Include after Google Test: Xlib's macros (None, Bool) would break its headers.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace murmel_main::testing {

struct ScreenWord {
  std::string text;
  int x = 0;  // the word's box, in the window's coordinates
  int y = 0;
  int width = 0;
  int height = 0;
  int block = 0;  // tesseract's block, paragraph and line numbers: words of one line share all three
  int paragraph = 0;
  int line = 0;
  double confidence = 0.0;  // tesseract's, 0 to 100
};

// A run of words on one drawn line, and the box around them.
struct ScreenLine {
  std::string text;  // the words joined by single spaces
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int centre_x() const { return x + width / 2; }
  int centre_y() const { return y + height / 2; }
};

// The box around words [begin, end), with no text.
inline ScreenLine box_around(const std::vector<ScreenWord>& words, std::size_t begin, std::size_t end) {
  ScreenLine box{"", words[begin].x, words[begin].y, 0, 0};
  int right = box.x;
  int bottom = box.y;
  for (std::size_t k = begin; k < end; ++k) {
    const ScreenWord& w = words[k];
    box.x = std::min(box.x, w.x);
    box.y = std::min(box.y, w.y);
    right = std::max(right, w.x + w.width);
    bottom = std::max(bottom, w.y + w.height);
  }
  box.width = right - box.x;
  box.height = bottom - box.y;
  return box;
}

struct ScreenText {
  std::vector<ScreenWord> words;
  std::vector<ScreenLine> lines;

  // Every line's text, one a line: what a failure shows.
  std::string all() const {
    std::string out;
    for (const ScreenLine& line : lines) out += line.text + "\n";
    return out;
  }

  // The words `phrase` names (split at spaces), consecutive on one line; their box, or none.
  std::optional<ScreenLine> find(std::string_view phrase) const {
    std::vector<std::string> wanted;
    std::istringstream split{std::string(phrase)};
    for (std::string word; split >> word;) wanted.push_back(word);
    if (wanted.empty()) return std::nullopt;
    for (std::size_t i = 0; i + wanted.size() <= words.size(); ++i) {
      bool match = true;
      for (std::size_t k = 0; k < wanted.size() && match; ++k) {
        const ScreenWord& w = words[i + k];
        match = w.text == wanted[k] && same_line(w, words[i]);
      }
      if (!match) continue;
      ScreenLine box = box_around(words, i, i + wanted.size());
      box.text = std::string(phrase);
      return box;
    }
    return std::nullopt;
  }

  bool shows(std::string_view phrase) const { return find(phrase).has_value(); }

 private:
  static bool same_line(const ScreenWord& a, const ScreenWord& b) {
    return a.block == b.block && a.paragraph == b.paragraph && a.line == b.line;
  }
};

// A window's pixels, red, green and blue a byte each, row after row.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::string rgb;
};

namespace screen_text_detail {
// The error code the last trapped request drew, 0 for none.
inline int& trapped_error_code() {
  static int code = 0;
  return code;
}
inline int trap_x_error(Display*, XErrorEvent* event) {
  trapped_error_code() = event->error_code;
  return 0;
}
}  // namespace screen_text_detail

// The pixels of a rectangle of the window, or null when they could not be read. The program
// under test may unmap, move or resize the window between the caller's look at its size and the
// read (a second start reopens it), which the server answers with BadMatch; Xlib's default handler
// would end the whole test process, so the read traps that error and the caller looks again.
inline XImage* read_window_pixels(Display* display, Window window, int x, int y, unsigned width, unsigned height) {
  XSync(display, False);
  screen_text_detail::trapped_error_code() = 0;
  const XErrorHandler previous = XSetErrorHandler(&screen_text_detail::trap_x_error);
  XImage* image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (screen_text_detail::trapped_error_code() != 0 && image != nullptr) {
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// The window's pixels scaled up by `scale` (tesseract reads small UI text far better at twice its
// size); none when the window could not be read. A read that fails because the window changed size,
// place or mapping since its size was taken is made again at the new size: the program resizes its
// window when a page asks for it (the welcome is smaller than the settings), and a caller waiting
// for a picture should get the one after the change. A read that fails with the window as it was
// is not made again.
inline std::optional<WindowImage> take_window_image(Display* display, Window window, int scale = 2) {
  constexpr int kReadsAcrossChanges = 8;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  const auto read = [&] {
    return read_window_pixels(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height));
  };
  XImage* image = read();
  for (int reads = 1; image == nullptr && reads < kReadsAcrossChanges; ++reads) {
    XWindowAttributes now{};
    if (XGetWindowAttributes(display, window, &now) == 0) return std::nullopt;
    const bool changed = now.width != attributes.width || now.height != attributes.height || now.x != attributes.x ||
                         now.y != attributes.y || now.map_state != attributes.map_state;
    if (!changed) return std::nullopt;
    attributes = now;
    image = read();
  }
  if (image == nullptr) return std::nullopt;
  const int width = attributes.width * scale;
  const int height = attributes.height * scale;
  std::string pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x / scale, y / scale);
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      pixels[at] = static_cast<char>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      pixels[at + 1] = static_cast<char>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      pixels[at + 2] = static_cast<char>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
  }
  XDestroyImage(image);
  return WindowImage{width, height, std::move(pixels)};
}

// The image as a binary PPM (P6).
inline bool write_window_image(const WindowImage& image, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(image.rgb.data(), static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<bool>(out);
}

// The window's pixels as a binary PPM (P6), scaled up by `scale`; false when the window could not
// be read.
inline bool save_window_image(Display* display, Window window, const std::filesystem::path& file, int scale = 2) {
  const std::optional<WindowImage> image = take_window_image(display, window, scale);
  return image && write_window_image(*image, file);
}

// The image in grey as a binary PGM (P5), each pixel's difference from the mean of the square
// around it made six times larger, from white. Tesseract thresholds a whole image at one
// grey level, which loses dark text on a background that is itself dark (a sidebar drawn in a
// sunken shade); against its own surroundings such text stands out as any other.
inline bool write_local_contrast_image(const WindowImage& image, const std::filesystem::path& file) {
  constexpr int kRadius = 20;
  constexpr long kGain = 6;
  const int w = image.width;
  const int h = image.height;
  std::vector<int> grey(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (std::size_t i = 0; i < grey.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(image.rgb.data()) + i * 3;
    grey[i] = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
  }
  // Sums over the rectangle from the origin, one row and column larger than the image.
  std::vector<long> sums(static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1), 0);
  const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w + 1) + static_cast<std::size_t>(x); };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      sums[at(x + 1, y + 1)] = grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] +
                               sums[at(x, y + 1)] + sums[at(x + 1, y)] - sums[at(x, y)];
    }
  }
  std::string out_pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), '\0');
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(y - kRadius, 0);
    const int y1 = std::min(y + kRadius + 1, h);
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(x - kRadius, 0);
      const int x1 = std::min(x + kRadius + 1, w);
      const long sum = sums[at(x1, y1)] - sums[at(x0, y1)] - sums[at(x1, y0)] + sums[at(x0, y0)];
      const long count = static_cast<long>(x1 - x0) * (y1 - y0);
      const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      const long stretched = 255 + kGain * (static_cast<long>(grey[index]) * count - sum) / count;
      out_pixels[index] = static_cast<char>(std::clamp(stretched, 0L, 255L));
    }
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "P5\n" << w << " " << h << "\n255\n";
  out.write(out_pixels.data(), static_cast<std::streamsize>(out_pixels.size()));
  return static_cast<bool>(out);
}

// The lines of `text.words`, built afresh: each run of words that share tesseract's block,
// paragraph and line numbers.
inline void group_screen_lines(ScreenText& text) {
  text.lines.clear();
  for (std::size_t i = 0; i < text.words.size();) {
    std::size_t end = i + 1;
    while (end < text.words.size() && text.words[end].block == text.words[i].block &&
           text.words[end].paragraph == text.words[i].paragraph && text.words[end].line == text.words[i].line) {
      ++end;
    }
    ScreenLine line = box_around(text.words, i, end);
    for (std::size_t k = i; k < end; ++k) {
      if (!line.text.empty()) line.text += ' ';
      line.text += text.words[k].text;
    }
    text.lines.push_back(std::move(line));
    i = end;
  }
}

// Tesseract's page segmentation modes: sparse text finds a window's labels standing apart, while
// the automatic mode keeps a sentence's trailing punctuation that the sparse one tends to drop.
inline constexpr const char* kSparseText = "11";
inline constexpr const char* kAutomaticPage = "3";

// Runs tesseract over `image` and parses its TSV: one row a word with its box and line numbers.
// `scale` is the factor the image was enlarged by; boxes come back in the window's coordinates.
inline std::expected<ScreenText, std::string> read_image_text(const std::filesystem::path& image, int scale = 2,
                                                              const char* page_mode = kSparseText) {
  const std::filesystem::path tsv_base = image.string() + ".ocr";
  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected("fork failed");
  if (pid == 0) {
    const std::string in = image.string();
    const std::string out = tsv_base.string();
    // One thread: tesseract's OpenMP threads spin against each other and take many times as long
    // on a machine whose cores are all busy, as they are while the tests run side by side.
    ::setenv("OMP_THREAD_LIMIT", "1", 1);
    ::execlp("tesseract", "tesseract", in.c_str(), out.c_str(), "--psm", page_mode, "-l", "eng", "tsv",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return std::unexpected("tesseract is not installed");
  if (WEXITSTATUS(status) != 0) return std::unexpected("tesseract failed on " + image.string());
  std::ifstream tsv(tsv_base.string() + ".tsv");
  if (!tsv) return std::unexpected("tesseract wrote no TSV for " + image.string());
  ScreenText text;
  std::string row;
  std::getline(tsv, row);  // the header
  while (std::getline(tsv, row)) {
    std::vector<std::string> cells;
    std::istringstream split(row);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    // level page block paragraph line word left top width height confidence text
    if (cells.size() < 12 || cells[0] != "5") continue;
    std::string word = cells[11];
    while (!word.empty() && std::isspace(static_cast<unsigned char>(word.back()))) word.pop_back();
    if (word.empty()) continue;
    ScreenWord w;
    w.text = word;
    w.block = std::stoi(cells[2]);
    w.paragraph = std::stoi(cells[3]);
    w.line = std::stoi(cells[4]);
    w.x = std::stoi(cells[6]) / scale;
    w.y = std::stoi(cells[7]) / scale;
    w.width = std::stoi(cells[8]) / scale;
    w.height = std::stoi(cells[9]) / scale;
    w.confidence = std::stod(cells[10]);
    text.words.push_back(std::move(w));
  }
  group_screen_lines(text);
  return text;
}

// `image` saved as `file` and read back: the picture as it is, and beside it (`file` with
// ".local.pgm" added) its local-contrast copy. A word of the second reading counts where the first
// found none, or only words it was unsure of (a large bold title the first reading makes nonsense
// of).
inline std::expected<ScreenText, std::string> read_whole_image_text(const WindowImage& image,
                                                                    const std::filesystem::path& file) {
  if (!write_window_image(image, file)) return std::unexpected("could not write " + file.string());
  std::expected<ScreenText, std::string> text = read_image_text(file);
  if (!text) return text;
  const std::filesystem::path local = file.string() + ".local.pgm";
  if (!write_local_contrast_image(image, local)) return std::unexpected("could not write " + local.string());
  std::expected<ScreenText, std::string> more = read_image_text(local);
  if (!more) return more;
  const auto overlaps = [](const ScreenWord& a, const ScreenWord& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  };
  // A first reading's word below this confidence is as good as none: the second may replace it.
  // Words it read surer stay, so that a line the first reading has whole is never split.
  constexpr double kUnsure = 50.0;
  // The second reading's blocks are numbered apart, so that none of its lines joins one of the first.
  int block_offset = 1;
  for (const ScreenWord& word : text->words) block_offset = std::max(block_offset, word.block + 1);
  std::vector<bool> replaced(text->words.size(), false);
  std::vector<ScreenWord> added;
  for (ScreenWord& word : more->words) {
    std::vector<std::size_t> under;
    for (std::size_t i = 0; i < text->words.size(); ++i) {
      if (overlaps(text->words[i], word)) under.push_back(i);
    }
    const bool surer = std::all_of(under.begin(), under.end(), [&](std::size_t i) {
      return text->words[i].confidence < kUnsure && text->words[i].confidence < word.confidence;
    });
    if (!surer) continue;
    for (const std::size_t i : under) replaced[i] = true;
    word.block += block_offset;
    added.push_back(std::move(word));
  }
  std::vector<ScreenWord> kept;
  for (std::size_t i = 0; i < text->words.size(); ++i) {
    if (!replaced[i]) kept.push_back(std::move(text->words[i]));
  }
  for (ScreenWord& word : added) kept.push_back(std::move(word));
  text->words = std::move(kept);
  group_screen_lines(*text);
  return text;
}

// The columns of `image` from `left` up to `right` (in its own, scaled pixels).
inline WindowImage image_columns(const WindowImage& image, int left, int right) {
  WindowImage part;
  part.width = right - left;
  part.height = image.height;
  part.rgb.reserve(static_cast<std::size_t>(part.width) * static_cast<std::size_t>(part.height) * 3);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t row = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(left)) * 3;
    part.rgb.append(image.rgb, row, static_cast<std::size_t>(part.width) * 3);
  }
  return part;
}

// The part of a screenshot of `window` inside `area` (window pixels) saved as `file` and read
// back, its boxes in the window's coordinates: a text field's content alone, without the focus
// ring around it, which tesseract reads as part of the letters on a light page.
inline std::expected<ScreenText, std::string> read_window_area(Display* display, Window window,
                                                               const std::filesystem::path& file, const ScreenLine& area) {
  const std::optional<WindowImage> image = take_window_image(display, window);
  if (!image) return std::unexpected("could not read the window's pixels");
  constexpr int kScale = 2;  // take_window_image's
  const int left = std::clamp(area.x * kScale, 0, image->width);
  const int right = std::clamp((area.x + area.width) * kScale, left, image->width);
  const int top = std::clamp(area.y * kScale, 0, image->height);
  const int bottom = std::clamp((area.y + area.height) * kScale, top, image->height);
  if (right == left || bottom == top) return std::unexpected("the area to read is outside the window");
  WindowImage part = image_columns(*image, left, right);
  part.rgb = part.rgb.substr(static_cast<std::size_t>(top) * static_cast<std::size_t>(part.width) * 3,
                             static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(part.width) * 3);
  part.height = bottom - top;
  std::expected<ScreenText, std::string> text = read_whole_image_text(part, file);
  if (!text) return text;
  for (ScreenWord& word : text->words) {
    word.x += left / kScale;
    word.y += top / kScale;
  }
  group_screen_lines(*text);
  return text;
}

// A screenshot of `window` saved as `file` and read back (see read_whole_image_text). With
// `column` (in window pixels), the window's left `column` pixels and the rest are read as two
// pictures ("-left" and "-right" added to `file`): tesseract lays out a window that is light all
// over as one page and runs a sidebar's labels into the page's lines, which it reads apart.
inline std::expected<ScreenText, std::string> read_window_text(Display* display, Window window,
                                                               const std::filesystem::path& file, int column = 0) {
  const std::optional<WindowImage> image = take_window_image(display, window);
  if (!image) return std::unexpected("could not read the window's pixels");
  const int split = column * 2;  // take_window_image's scale
  if (split <= 0 || split >= image->width) return read_whole_image_text(*image, file);
  const auto named = [&](const char* part) {
    std::filesystem::path named_file = file;
    named_file.replace_filename(file.stem().string() + part + file.extension().string());
    return named_file;
  };
  std::expected<ScreenText, std::string> text = read_whole_image_text(image_columns(*image, 0, split), named("-left"));
  if (!text) return text;
  std::expected<ScreenText, std::string> right = read_whole_image_text(image_columns(*image, split, image->width), named("-right"));
  if (!right) return right;
  // Also written whole, so that a failure names one picture of what the window showed.
  if (!write_window_image(*image, file)) return std::unexpected("could not write " + file.string());
  int block_offset = 1;
  for (const ScreenWord& word : text->words) block_offset = std::max(block_offset, word.block + 1);
  for (ScreenWord& word : right->words) {
    word.x += column;
    word.block += block_offset;
    text->words.push_back(std::move(word));
  }
  group_screen_lines(*text);
  return text;
}

}  // namespace murmel_main::testing
