// These tests run the form logic of zarmogui1 on a fake window and a fake
// machine, and check what FormCreate and "Go" leave in the window, on the
// port and on the marker.
#include <gtest/gtest.h>

#include <string>

#include "tests/wintool/fake_window.h"
#include "wintool/command_line.h"
#include "wintool/zarmogui1.h"

namespace {

using fake::Machine;
using fake::StateOf;

// Port values whose ratio code (bits 7..5) is that of setting 6 ("5.0") and
// of setting 3 ("3.5"), with other bits set that must not matter.
const uint32_t kCodeOfSetting6 = 0xABCD003F;
const uint32_t kCodeOfSetting3 = 0xFFFFFFFF;

// Returns the form's radio button n, 1..8.
TRadioButton &RadioButton(int n) {
  TRadioButton *const buttons[] = {&Form1.RadioButton1, &Form1.RadioButton2,
                                   &Form1.RadioButton3, &Form1.RadioButton4,
                                   &Form1.RadioButton5, &Form1.RadioButton6,
                                   &Form1.RadioButton7, &Form1.RadioButton8};
  return *buttons[n - 1];
}

// Spells the buttons' enabled states as eight 0s and 1s, so that a case
// states them in one string.
std::string EnabledStates() {
  std::string states;
  for (int n = 1; n <= 8; ++n)
    states += StateOf(RadioButton(n)).Enabled ? '1' : '0';
  return states;
}

// The radio button that is checked, 0 for none, -1 for more than one.
int CheckedButton() {
  int checked = 0;
  for (int n = 1; n <= 8; ++n)
    if (StateOf(RadioButton(n)).Checked)
      checked = checked ? -1 : n;
  return checked;
}

unsigned Gauge() { return StateOf(Form1.ProgressBar1).Position; }

// Every case starts with a fresh window on a fresh machine.
void Reset() {
  Machine = fake::TMachine();
  fake::CreateForm(Form1Design);
}

class FormTest : public ::testing::Test {
protected:
  void SetUp() override { Reset(); }
};

struct TCreateCase {
  const char *CommandLine;
  bool Marker;
  uint32_t PortIn;
  bool Refused;
  // What the window, the port and the marker show afterwards.
  TErrorKind Error;
  const char *Enabled; // RadioButton1 to RadioButton8
  int Checked;
  unsigned Gauge;
  const char *Accesses;
};

const TErrorKind kNone = TErrorKind::None;
const TErrorKind kOverflow = TErrorKind::FloatOverflow;
const TErrorKind kInvalid = TErrorKind::InvalidFloatOperation;
const TErrorKind kPrivileged = TErrorKind::PrivilegedInstruction;

// clang-format off
const TCreateCase kCreateCases[] = {
  // command line                       marker port            refused error       enabled     checked gauge accesses
  {"zarmowin",                           true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin",                           false, kCodeOfSetting6, false, kNone,      "11111111", 6, 6, "R "},
  {"zarmowin",                           false, kCodeOfSetting3, false, kNone,      "11111111", 3, 3, "R "},
  // The limit enables a setting equal to it, compared as floats.
  {"zarmowin 4",                         true,  0,               false, kNone,      "11110000", 0, 0, ""},
  {"zarmowin 3.9",                       true,  0,               false, kNone,      "11100000", 0, 0, ""},
  {"zarmowin 2",                         true,  0,               false, kNone,      "10000000", 0, 0, ""},
  {"zarmowin 5.5",                       true,  0,               false, kNone,      "11111110", 0, 0, ""},
  {"zarmowin 1.99",                      true,  0,               false, kNone,      "00000000", 0, 0, ""},
  {"zarmowin 0",                         true,  0,               false, kNone,      "00000000", 0, 0, ""},
  {"zarmowin -1",                        true,  0,               false, kNone,      "00000000", 0, 0, ""},
  {"zarmowin e5",                        true,  0,               false, kNone,      "00000000", 0, 0, ""},
  {"zarmowin 1e5120",                    true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin -1e5120",                   true,  0,               false, kNone,      "00000000", 0, 0, ""},
  // Unreadable limits count as 6.0.
  {"zarmowin 4.",                        true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin 4,5",                       true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin abc",                       true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin \"4 \"",                    true,  0,               false, kNone,      "11111111", 0, 0, ""},
  // Only the first 20 characters are read.
  {"zarmowin 4.000000000000000000x",     true,  0,               false, kNone,      "11110000", 0, 0, ""},
  // The initial multiplier is applied and checked even when disabled, and
  // the marker is kept; with the marker absent the port is read first.
  {"zarmowin 3 5.5",                     true,  0,               false, kNone,      "11000000", 7, 7, "W126A "},
  {"zarmowin 6 5.46",                    false, kCodeOfSetting6, false, kNone,      "11111111", 7, 7, "R W126A "},
  {"zarmowin 6 2",                       false, kCodeOfSetting6, false, kNone,      "11111111", 1, 1, "R W128A "},
  {"zarmowin 6 5.44",                    false, kCodeOfSetting6, false, kNone,      "11111111", 6, 6, "R "},
  {"zarmowin 6 2.5",                     false, kCodeOfSetting6, false, kNone,      "11111111", 6, 6, "R "},
  {"zarmowin 6 7",                       false, kCodeOfSetting6, false, kNone,      "11111111", 6, 6, "R "},
  {"zarmowin 6 abc",                     false, kCodeOfSetting6, false, kNone,      "11111111", 6, 6, "R "},
  {"zarmowin 6 abc",                     true,  0,               false, kNone,      "11111111", 0, 0, ""},
  {"zarmowin x 4 ignored",               true,  0,               false, kNone,      "11111111", 4, 4, "W124A "},
  // Errors end FormCreate where they arise: no button checked, the gauge at
  // its stored 8.
  {"zarmowin 1e39",                      false, kCodeOfSetting6, false, kOverflow,  "11111111", 0, 8, ""},
  {"zarmowin 4 1e39",                    true,  0,               false, kOverflow,  "11110000", 0, 8, ""},
  {"zarmowin 4 1e9",                     true,  0,               false, kInvalid,   "11110000", 0, 8, ""},
  {"zarmowin 4 -1e9",                    false, kCodeOfSetting6, false, kInvalid,   "11110000", 0, 8, "R "},
  {"zarmowin 4 1e5120",                  true,  0,               false, kInvalid,   "11110000", 0, 8, ""},
  {"zarmowin 4",                         false, 0,               true,  kPrivileged, "11110000", 0, 8, "R "},
  {"zarmowin 4 5",                       true,  0,               true,  kPrivileged, "11110000", 0, 8, "W122A "},
};
// clang-format on

TEST_F(FormTest, FormCreateLeavesTheWindowAsItsArgumentsAndTheMachineSay) {
  for (const TCreateCase &c : kCreateCases) {
    SCOPED_TRACE(std::string(c.CommandLine) + (c.Marker ? ", marker" : "") +
                 (c.Refused ? ", refused" : ""));
    Reset();
    CmdLine = c.CommandLine;
    Machine.Marker = c.Marker;
    Machine.PortIn = c.PortIn;
    Machine.Refused = c.Refused;

    TError error = Form1.FormCreate();

    EXPECT_EQ(error.Kind, c.Error);
    EXPECT_EQ(EnabledStates(), c.Enabled);
    EXPECT_EQ(CheckedButton(), c.Checked);
    EXPECT_EQ(Gauge(), c.Gauge);
    EXPECT_EQ(Machine.Accesses, c.Accesses);
    EXPECT_EQ(Machine.Marker, c.Marker) << "FormCreate never deletes it";
  }
}

TEST_F(FormTest, AnOverflowingLimitStopsBeforeTheMarkerIsTested) {
  CmdLine = "zarmowin 1e39";
  Form1.FormCreate();
  EXPECT_EQ(Machine.MarkerTests, 0);
}

struct TGoCase {
  int Checked; // 0: none
  unsigned GaugeBefore;
  bool Marker;
  uint16_t DeleteError;
  bool Refused;
  TError Error;
  unsigned Gauge;
  const char *Accesses;
  bool MarkerAfter;
};

// clang-format off
const TGoCase kGoCases[] = {
  // checked gauge marker delete refused error                                gauge accesses  marker after
  {4, 0, true,  0, false, {TErrorKind::None, 0},                  4, "W124A ", false},
  {4, 6, false, 0, false, {TErrorKind::None, 0},                  4, "W124A ", false},
  {8, 3, true,  0, false, {TErrorKind::None, 0},                  8, "W12CA ", false},
  {1, 1, true,  0, false, {TErrorKind::None, 0},                  1, "W128A ", false},
  // With nothing checked nothing is applied and the marker is untouched,
  // whatever the gauge holds, including the stored 8 after a failed
  // start-up.
  {0, 0, true,  0, false, {TErrorKind::None, 0},                  0, "",       true},
  {0, 8, true,  0, false, {TErrorKind::None, 0},                  8, "",       true},
  {0, 8, false, 0, false, {TErrorKind::None, 0},                  8, "",       false},
  // A failed delete comes after the setting was applied.
  {5, 0, true,  5, false, {TErrorKind::InOut, 5},                 5, "W120A ", true},
  {5, 0, true,  32, false, {TErrorKind::InOut, 32},               5, "W120A ", true},
  // A refused write leaves the gauge at the new position and the marker.
  {2, 8, true,  0, true,  {TErrorKind::PrivilegedInstruction, 0}, 2, "W12AA ", true},
};
// clang-format on

TEST_F(FormTest, GoAppliesTheCheckedSettingAndRemovesTheMarker) {
  for (const TGoCase &c : kGoCases) {
    SCOPED_TRACE("checked " + std::to_string(c.Checked) + ", gauge " +
                 std::to_string(c.GaugeBefore) + (c.Marker ? ", marker" : "") +
                 ", delete error " + std::to_string(c.DeleteError) +
                 (c.Refused ? ", refused" : ""));
    Reset();
    StateOf(Form1.ProgressBar1).Position = c.GaugeBefore;
    if (c.Checked)
      StateOf(RadioButton(c.Checked)).Checked = true;
    Machine.Marker = c.Marker;
    Machine.DeleteError = c.DeleteError;
    Machine.Refused = c.Refused;

    TError error = Form1.Button1Click();

    EXPECT_EQ(error.Kind, c.Error.Kind);
    EXPECT_EQ(error.Code, c.Error.Code);
    EXPECT_EQ(Gauge(), c.Gauge);
    EXPECT_EQ(CheckedButton(), c.Checked);
    EXPECT_EQ(Machine.Accesses, c.Accesses);
    EXPECT_EQ(Machine.Marker, c.MarkerAfter);
  }
}

TEST_F(FormTest, GoAfterAFailedDeleteAppliesAndReportsAgain) {
  StateOf(Form1.RadioButton7).Checked = true;
  Machine.Marker = true;
  Machine.DeleteError = 5;
  for (int press = 0; press < 2; ++press)
    EXPECT_EQ(Form1.Button1Click().Kind, TErrorKind::InOut);
  EXPECT_EQ(Machine.Accesses, "W126A W126A ");
  EXPECT_TRUE(Machine.Marker);
}

TEST_F(FormTest, GoAppliesTheUsersChoiceOverTheStartUpSetting) {
  CmdLine = "zarmowin 6 5.5";
  Machine.Marker = true;
  ASSERT_EQ(Form1.FormCreate().Kind, TErrorKind::None);
  Form1.RadioButton3.SetChecked(true);
  EXPECT_EQ(CheckedButton(), 3) << "checking one unchecks the others";
  EXPECT_EQ(Gauge(), 7u) << "checking applies nothing";

  EXPECT_EQ(Form1.Button1Click().Kind, TErrorKind::None);
  EXPECT_EQ(Gauge(), 3u);
  EXPECT_EQ(Machine.Accesses, "W126A W12EA ");
  EXPECT_FALSE(Machine.Marker);
}

} // namespace
