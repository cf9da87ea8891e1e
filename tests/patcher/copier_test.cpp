#include <gtest/gtest.h>

#include <string>

#include "patcher/patch_table.h"
#include "tests/support/fake_platform.h"

namespace {

// The tests number the rows from 1, in table order.
const TPatchTarget &Row(int number) { return PatchTable[number - 1]; }

// A varying pattern makes a misplaced or missing byte show.
std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i)
    bytes[i] = (char)(i * 7 + i / 251);
  return bytes;
}

struct Copy {
  std::string Output;
  uint16_t Error;
};

// The copy as the system describes it, one byte per read and per write:
// the oracle for the block copier.
Copy CopyByteByByte(const std::string &in, const TPatchTarget &row,
                    uint16_t base) {
  std::string out;
  size_t read = 0;
  for (uint8_t k = 0; k < row.PointCount; ++k) {
    const TPatchPoint &point = row.Points[k];
    // Output length and input position are equal here, since a point drops two bytes and adds two.
    while (out.size() < point.Offset) {
      if (read == in.size())
        return {out, 100};
      out += in[read++];
    }
    // The old bytes are taken before the new word goes out, so an input that ends between them
    // leaves nothing of the point: 15 bytes with a point at 14 give 14 bytes and error 100.
    for (int dropped = 0; dropped < 2; ++dropped)
      if (read++ == in.size())
        return {out, 100};
    uint16_t word = base + point.Addend;
    out += (char)(word & 0xFF);
    out += (char)(word >> 8);
  }
  out += in.substr(read);
  return {out, 0};
}

class Copier : public ::testing::Test {
protected:
  // The sweep test changes the global buffer and a failed ASSERT leaves it early, so the size is
  // restored here and not at the end of the test body.
  void TearDown() override { fake::Buffer.assign(8192, 0); }

  // Runs the copier on a fresh input and output; returns its result and
  // checks what holds for every run.
  Copy Run(const std::string &in, const TPatchTarget &row, uint16_t base,
           size_t writeLimit = SIZE_MAX) {
    fake::Reset();
    fake::Place("in", in);
    platform::THandle input = fake::Open("in"), output = fake::Open("out");
    fake::Files["out"].WriteLimit = writeLimit;
    uint16_t error = CopyWithPatches(input, output, row, base);
    const fake::TFile &read = fake::Files["in"];
    const fake::TFile &written = fake::Files["out"];
    EXPECT_EQ(read.Bytes, in) << "the input was changed";
    EXPECT_EQ(read.Writes, 0u);
    EXPECT_TRUE(read.Open) << "the input stays open";
    // Checked both ways: after a failed copy the output must still be open.
    EXPECT_EQ(!written.Open, error == 0) << "the output is closed on success";
    EXPECT_EQ(written.Reads, 0u);
    return {written.Bytes, error};
  }
};

TEST_F(Copier, WritesWhatAByteByByteCopyWritesAtEveryLengthAndBlockSize) {
  struct Sweep {
    int Row;
    size_t From, To;
  };
  const Sweep sweeps[] = {{1, 0, 40}, {2, 0, 320}, {3, 140130, 140160}};
  // 14, 15 and 16 end a block before, inside and after row 1's point at 14; 298 to 300 do so for
  // row 2's first point, and 305 ends inside its second, at 304.
  const size_t blocks[] = {2, 3, 4, 7, 14, 15, 16, 298, 299, 300, 305, 8192};
  for (size_t block : blocks) {
    fake::Buffer.assign(block, 0);
    for (const Sweep &sweep : sweeps) {
      if (sweep.Row == 3 && block < 298)
        continue; // small blocks over 140 KiB only cost time
      for (size_t length = sweep.From; length <= sweep.To; ++length) {
        std::string in = Pattern(length);
        Copy expected = CopyByteByByte(in, Row(sweep.Row), 0x0100);
        Copy got = Run(in, Row(sweep.Row), 0x0100);
        ASSERT_EQ(got.Error, expected.Error)
            << "row " << sweep.Row << ", " << length << " bytes, block "
            << block;
        ASSERT_EQ(got.Output, expected.Output)
            << "row " << sweep.Row << ", " << length << " bytes, block "
            << block;
      }
    }
  }
}

TEST_F(Copier, ShortAndExactInputs) {
  struct Case {
    int Row;
    size_t Length;
    size_t Written;
    uint16_t Error;
  };
  const Case cases[] = {
      {2, 306, 306, 0},         {1, 15, 14, 100},       {1, 0, 0, 100},
      {1, 16, 16, 0},           {2, 299, 298, 100},     {2, 305, 304, 100},
      {3, 140147, 140146, 100}, {3, 140148, 140148, 0}, {2, 200, 200, 100},
  };
  for (const Case &c : cases) {
    std::string in = Pattern(c.Length);
    Copy got = Run(in, Row(c.Row), 0xFFF0);
    EXPECT_EQ(got.Error, c.Error) << "row " << c.Row << ", " << c.Length;
    EXPECT_EQ(got.Output.size(), c.Written)
        << "row " << c.Row << ", " << c.Length;
    // Bytes 0 to 13 lie before the patch points of these rows, so they must come through
    // unchanged.
    EXPECT_EQ(got.Output.substr(0, 14), in.substr(0, 14));
  }
}

TEST_F(Copier, WritesBasePlusAddendAtEveryPointWhateverWasThere) {
  struct Case {
    uint16_t Base;
    int Row;
    uint8_t Low, High;
  };
  const Case cases[] = {
      {0xFFF0, 1, 0xF1, 0xFF}, {0xFFF0, 2, 0xF8, 0xFF}, {0xFFF0, 3, 0xF8, 0xFF},
      {0x0100, 1, 0x01, 0x01}, {0x0100, 2, 0x08, 0x01}, {0x0100, 3, 0x08, 0x01},
      {0x0000, 1, 0x01, 0x00}, {0x0000, 2, 0x08, 0x00}, {0x0000, 3, 0x08, 0x00},
  };
  for (const Case &c : cases) {
    const TPatchTarget &row = Row(c.Row);
    std::string in = Pattern(row.Points[row.PointCount - 1].Offset + 50);
    Copy got = Run(in, row, c.Base);
    ASSERT_EQ(got.Error, 0);
    ASSERT_EQ(got.Output.size(), in.size());
    std::string expected = in;
    for (uint8_t k = 0; k < row.PointCount; ++k) {
      expected[row.Points[k].Offset] = (char)c.Low;
      expected[row.Points[k].Offset + 1] = (char)c.High;
    }
    EXPECT_EQ(got.Output, expected) << "base " << c.Base << ", row " << c.Row;
  }
}

TEST_F(Copier, AShortWriteIsError101) {
  std::string in = Pattern(20000);
  // 0 fails the first write outright, 8192 equals the buffer size, and 19999 is one byte short of
  // the input.
  const size_t limits[] = {0, 100, 8192, 19999};
  for (size_t limit : limits) {
    Copy got = Run(in, Row(2), 0xFFF0, limit);
    EXPECT_EQ(got.Error, 101) << limit;
    EXPECT_LE(got.Output.size(), limit);
  }
}

TEST_F(Copier, MakesOneReadAndOneWritePerBlock) {
  std::string in = Pattern(140146 + 2 + 30000);
  Run(in, Row(3), 0x0100);
  // 170148 bytes in blocks of 8192 make 20 full ones and a rest, so blocks is 21 and up to 23
  // reads pass.
  const size_t blocks = in.size() / fake::Buffer.size() + 1;
  // A block that would end inside a patch point ends before it instead,
  // which costs at most one more block per point.
  EXPECT_LE(fake::Files["in"].Reads, blocks + 2);
  EXPECT_LE(fake::Files["out"].Writes, fake::Files["in"].Reads);
}

} // namespace
