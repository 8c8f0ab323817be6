// Build step: writes the about boxes' animated logo (a GIF that loops without end) from its
// text source: make_kavro_logo <kavrologo.txt> <Kavro.gif>. The picture is stored without
// compression (each pixel a literal code of the GIF's LZW stream), which every reader takes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TLogo {
  std::vector<std::string> Rows;
  std::map<char, int> Index;          // character: colour index
  std::vector<uint8_t> Palette;       // red, green, blue of each index
  char Sweep = 0;
  int SweepWidth = 0;
  int Frames = 1;
  int Delay = 10;
};

TLogo ReadLogo(const char *APath) {
  std::ifstream in(APath);
  if (!in)
    throw std::runtime_error(std::string("cannot read ") + APath);
  TLogo logo;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::istringstream cells(line);
    std::string kind;
    cells >> kind;
    if (kind == "colour") {
      std::string c;
      int r = 0, g = 0, b = 0;
      cells >> c >> r >> g >> b;
      logo.Index[c.at(0)] = int(logo.Palette.size() / 3);
      logo.Palette.insert(logo.Palette.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    } else if (kind == "sweep") {
      std::string c;
      cells >> c >> logo.SweepWidth;
      logo.Sweep = c.at(0);
    } else if (kind == "frames") {
      cells >> logo.Frames >> logo.Delay;
    } else if (kind == "row") {
      std::string row;
      cells >> row;
      logo.Rows.push_back(row);
    } else {
      throw std::runtime_error("unknown line: " + line);
    }
  }
  if (logo.Rows.empty() || logo.Frames < 1 || logo.Index.empty() || logo.Index.size() > 256)
    throw std::runtime_error("the logo needs rows, frames and at most 256 colours");
  for (const std::string &row : logo.Rows)
    for (char c : row)
      if (row.size() != logo.Rows[0].size() || !logo.Index.count(c))
        throw std::runtime_error("rows of unequal width or an unknown colour: " + row);
  return logo;
}

class TBitWriter {
public:
  void Put(unsigned ACode, int AWidth) {
    FBits |= uint32_t(ACode) << FCount;
    FCount += AWidth;
    while (FCount >= 8) {
      Bytes.push_back(uint8_t(FBits & 0xFF));
      FBits >>= 8;
      FCount -= 8;
    }
  }
  void Flush() {
    if (FCount > 0)
      Bytes.push_back(uint8_t(FBits & 0xFF));
    FBits = 0;
    FCount = 0;
  }
  std::vector<uint8_t> Bytes;

private:
  uint32_t FBits = 0;
  int FCount = 0;
};

void Word(std::vector<uint8_t> &AOut, int AValue) {
  AOut.push_back(uint8_t(AValue & 0xFF));
  AOut.push_back(uint8_t((AValue >> 8) & 0xFF));
}

// One frame's pixels as literal codes of 9 bits (minimum code size 8), the table cleared
// before it could grow to 10 bits.
std::vector<uint8_t> LiteralStream(const std::vector<uint8_t> &APixels) {
  constexpr unsigned Clear = 256, End = 257;
  constexpr int Width = 9, LiteralsPerClear = 250;
  TBitWriter bits;
  for (size_t i = 0; i < APixels.size(); ++i) {
    if (i % LiteralsPerClear == 0)
      bits.Put(Clear, Width);
    bits.Put(APixels[i], Width);
  }
  bits.Put(End, Width);
  bits.Flush();
  return bits.Bytes;
}

std::vector<uint8_t> FramePixels(const TLogo &ALogo, int AFrame) {
  const int width = int(ALogo.Rows[0].size());
  // The band enters at the left in the first frame and has left at the right by the last.
  const int left = ALogo.Frames > 1 ? -ALogo.SweepWidth + AFrame * (width + ALogo.SweepWidth) / (ALogo.Frames - 1)
                                    : -ALogo.SweepWidth;
  std::vector<uint8_t> pixels;
  for (const std::string &row : ALogo.Rows)
    for (int x = 0; x < width; ++x) {
      const char c = row[size_t(x)];
      const bool swept = ALogo.Sweep && ALogo.Index.at(c) != 0 && x >= left && x < left + ALogo.SweepWidth;
      pixels.push_back(uint8_t(ALogo.Index.at(swept ? ALogo.Sweep : c)));
    }
  return pixels;
}

std::vector<uint8_t> Gif(const TLogo &ALogo) {
  const int width = int(ALogo.Rows[0].size()), height = int(ALogo.Rows.size());
  int sizeCode = 0;
  while ((2 << sizeCode) < int(ALogo.Palette.size() / 3))
    ++sizeCode;
  std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  Word(out, width);
  Word(out, height);
  out.insert(out.end(), {uint8_t(0xF0 | sizeCode), 0, 0});
  std::vector<uint8_t> palette = ALogo.Palette;
  palette.resize(size_t(3 * (2 << sizeCode)), 0);
  out.insert(out.end(), palette.begin(), palette.end());
  const std::string loop = "NETSCAPE2.0";
  out.insert(out.end(), {0x21, 0xFF, 0x0B});
  out.insert(out.end(), loop.begin(), loop.end());
  out.insert(out.end(), {0x03, 0x01, 0x00, 0x00, 0x00}); // loops without end
  for (int frame = 0; frame < ALogo.Frames; ++frame) {
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
    Word(out, ALogo.Delay);
    out.insert(out.end(), {0x00, 0x00, 0x2C});
    Word(out, 0);
    Word(out, 0);
    Word(out, width);
    Word(out, height);
    out.insert(out.end(), {0x00, 0x08});
    const std::vector<uint8_t> stream = LiteralStream(FramePixels(ALogo, frame));
    for (size_t at = 0; at < stream.size(); at += 255) {
      const size_t n = std::min<size_t>(255, stream.size() - at);
      out.push_back(uint8_t(n));
      out.insert(out.end(), stream.begin() + long(at), stream.begin() + long(at + n));
    }
    out.push_back(0x00);
  }
  out.push_back(0x3B);
  return out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <kavrologo.txt> <Kavro.gif>\n", argv[0]);
    return 2;
  }
  try {
    const std::vector<uint8_t> gif = Gif(ReadLogo(argv[1]));
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char *>(gif.data()), std::streamsize(gif.size()));
    if (!file)
      throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
