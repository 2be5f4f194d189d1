// The program's save boxes as a user meets them: the last name shown comes
// up selected, so a name typed replaces it.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "program_fixture.h"

#include "platform/gui/common_dialogs/file_chooser_test_util.h"
#include "platform/gui/modal.h"
#include "resources/timeline_ids.h"

namespace apptest {
namespace {

using file_chooser_test::ItemOf;

class SaveBox : public ProgramTest {};

TEST_F(SaveBox, ANameTypedInTheExportAviBoxReplacesTheLastOne) {
  WriteTone(File("tone.wav"), 500);
  Start();
  MakeProject(File("p.tml"), {File("tone.wav")});
  // A first export, through the scripted answer, leaves its name behind.
  chooser_->answers.push_back({ChooserResult::kOk, File("core_gui.avi"), 1});
  Frame().SendMessage(WM_COMMAND, kCmExportAvi, 0);
  Pump();
  struct stat first {};
  ASSERT_EQ(stat(File("core_gui.avi").c_str(), &first), 0);

  // The second through the real box: the user types a name and Return.
  filetest::RealChooser real;
  std::string shown, typed;
  int boxes = 0;
  const ModalHook before = SetModalHook([&](HWND w) {
    if (GetDlgItem(w, kChooserFileName) == nullptr) {
      if (before) before(w);
      return;
    }
    ++boxes;
    shown = ItemOf(w, kChooserFileName);
    GuiType("second.avi");
    file_chooser_test::Pump(w);
    typed = ItemOf(w, kChooserFileName);
    file_chooser_test::Key(w, VK_RETURN);
  });
  Frame().SendMessage(WM_COMMAND, kCmExportAvi, 0);
  Pump();
  SetModalHook(before);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(shown, "core_gui.avi");
  EXPECT_EQ(typed, "second.avi");
  struct stat second {};
  EXPECT_EQ(stat(File("second.avi").c_str(), &second), 0) << "the export went to the name typed";
  EXPECT_NE(stat(File("second.avicore_gui.avi").c_str(), &second), 0);
  Stop();
}

}  // namespace
}  // namespace apptest
