#include "setup/boot_edit.h"

#include "setup/boot_reader.h"

namespace boot {

namespace {

// Adds bytes to the new text as far as they fit; the rest marks overflow.
void Put(TOutput *out, const char *bytes, uint16_t count) {
  uint16_t room = (uint16_t)(out->Capacity - out->Length);
  if (count > room) {
    out->Overflow = true;
    count = room;
  }
  __builtin_memcpy(out->Bytes + out->Length, bytes, count);
  out->Length = (uint16_t)(out->Length + count);
}

// Records a line added or removed for the plan, as far as there is room.
void Note(TOutput *out, bool added, uint16_t line, const TSpan &prefix,
          const TSpan &text) {
  if (out->ChangeCount < sizeof out->Changes / sizeof out->Changes[0])
    out->Changes[out->ChangeCount++] = {added, line, prefix, text};
}

// Puts in the new lines that go before offset at. At the very end of a
// file whose last line has no line end, the new lines follow that line
// after a line end and leave the last of them without one, so that taking
// them out again gives the old bytes back.
void Insert(const TEdit &edit, uint16_t at, bool atEnd, uint16_t *number,
            TOutput *out) {
  for (uint8_t i = 0; i < edit.Count; ++i) {
    const TInsertion &line = edit.Lines[i];
    if (line.At != at)
      continue;
    bool joined = atEnd && out->Length && out->Bytes[out->Length - 1] != '\n';
    if (joined)
      Put(out, "\r\n", 2);
    Put(out, line.Prefix.Text, line.Prefix.Length);
    Put(out, line.Body.Text, line.Body.Length);
    if (!joined)
      Put(out, "\r\n", 2);
    Note(out, true, (*number)++, line.Prefix, line.Body);
  }
}

} // namespace

void Render(const TText &old, const TEdit &edit, TOutput *out) {
  out->Length = 0;
  out->Overflow = false;
  out->ChangeCount = 0;
  uint16_t end = LinesEnd(old), number = 1;
  TLine line;
  for (bool more = FirstLine(old, &line); more; more = NextLine(old, &line)) {
    Insert(edit, line.Start, false, &number, out);
    TSpan text = SpanOf(old, line);
    if (IsSuiteLine(text, edit.Config)) {
      Note(out, false, line.Number, {text.Text, 0}, text);
      // The line end before a last line without one goes with it.
      if (!HasLineEnd(old, line) && out->Length &&
          out->Bytes[out->Length - 1] == '\n')
        out->Length -=
            out->Length > 1 && out->Bytes[out->Length - 2] == '\r' ? 2 : 1;
      continue;
    }
    Put(out, old.Bytes + line.Start, (uint16_t)(line.Next - line.Start));
    ++number;
  }
  Insert(edit, end, true, &number, out);
  Put(out, old.Bytes + end, (uint16_t)(old.Length - end));
}

} // namespace boot
