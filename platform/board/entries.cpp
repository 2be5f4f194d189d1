// The library's entries: those the board needs do its work, the others
// answer 0.
#include "platform/board/board.h"

#include <algorithm>
#include <string>
#include "platform/board/board_resources.h"
#include "platform/board/vlminter.h"

namespace {

// The board that answers the entries.
class EntryScope {
 public:
  // Each call fetches the board through Board::Get() anew, so every entry below reaches the same
  // board the control entries use; EntryScope keeps no state of its own.
  vlmsim::Board* operator->() { return &vlmsim::Board::Get(); }
};

}  // namespace

extern "C" {

// The one entry whose answer depends on the build: 0 when KOBRIX_BOARD_STATUS_ZERO is defined,
// otherwise 1.
int vlmdll_status() {
#ifdef KOBRIX_BOARD_STATUS_ZERO
  return 0;
#else
  return 1;
#endif
}
// Entries that answer 0 ignore their arguments and change nothing, but each stays exported under
// the name vlminter.h lists for the program to bind.
int call_vxd(int, int) { return 0; }
int open_vxd() { return 0; }
int close_vxd() { return 0; }
int vdc_get_m(int) { return 0; }
int vdc_put_m(int, int) { return 0; }
int vdc_get_status_ext(int) { return 0; }
int vdc_write_i2c(int, int, int) { return 0; }
int vdc_read_i2c(int, int, int) { return 0; }
int vdc_init_video_xilinx(int, int) { return 0; }
int vdc_init_interface_xilinx(int, int) { return 0; }
int vdc_init_velmora() { return 0; }
int vdc_get_counters(int, int) { return 0; }
int vdc_get_diags(int, int) { return 0; }
int vdc_start_tiks() { return 0; }
int vdc_put_lb_word(int, int) { return 0; }
int vdc_get_lb_word(int, int) { return 0; }
int vdc_stop_tiks() { return 0; }
int vdc_set_user_bits(int) { return 0; }
int vdc_clr_user_bits(int) { return 0; }
int vdc_get_user_bits() { return 0; }
// The registration entries pass the resource number to the board and hand its answer back
// unchanged.
int vdc_register(int n) { return EntryScope()->Register(n); }
int vdc_is_registered(int n) { return EntryScope()->IsRegistered(n); }
int vdc_unregister(int n) { return EntryScope()->Unregister(n); }
int vdc_unregister_all() { return EntryScope()->UnregisterAll(); }
int vdc_define_context(int, int, int, int, int, int) { return 0; }
int vdc_switch_context(int) { return 0; }
int vdc_input_get_caps(int, int, int, int) { return 0; }
int vdc_input_set_standart(int) { return 0; }
int vdc_input_set_type(int) { return 0; }
int vdc_input_set_vtrc(int) { return 0; }
int vdc_input_set_vpref(int) { return 0; }
int vdc_input_set_vcross(int) { return 0; }
int vdc_input_set_vhue(int) { return 0; }
int vdc_input_set_vsat(int) { return 0; }
int vdc_input_set_vbright(int) { return 0; }
int vdc_input_set_vcontr(int) { return 0; }
int vdc_input_set_vcory(int) { return 0; }
int vdc_input_set_vaper(int) { return 0; }
int vdc_input_set_vband(int) { return 0; }
int vdc_input_set_vnoise(int) { return 0; }
int vdc_input_set_gain_lock(int) { return 0; }
int vdc_input_get_defs(int, int, int) { return 0; }
int vdc_input_set_scale(int x, int y, int w, int h) { return EntryScope()->SetInputScale(x, y, w, h); }
int vdc_input_get_standart() { return 0; }
int vdc_input_get_type() { return 0; }
int vdc_input_get_vtrc() { return 0; }
int vdc_input_get_vpref() { return 0; }
int vdc_input_get_vcross() { return 0; }
int vdc_input_get_vhue() { return 0; }
int vdc_input_get_vsat() { return 0; }
int vdc_input_get_vbright() { return 0; }
int vdc_input_get_vcontr() { return 0; }
int vdc_input_get_vcory() { return 0; }
int vdc_input_get_vaper() { return 0; }
int vdc_input_get_vband() { return 0; }
int vdc_input_get_vnoise() { return 0; }
int vdc_input_get_gain_lock() { return 0; }
// The board writes the scale through the four pointers and its answer is passed back.
int vdc_input_get_scale(int* x, int* y, int* w, int* h) { return EntryScope()->GetInputScale(x, y, w, h); }
int vdc_input_get_y_delay() { return 0; }
int vdc_input_set_y_delay(int) { return 0; }
int vdc_input_get_type_list() { return 0; }
int vdc_input_set_vxpos_vypos(int, int) { return 0; }
int vdc_input_get_type_string() { return 0; }
int vdc_input_get_source(int, int, int, int, int) { return 0; }
// The mask and the on flag go to the board together; the getter below answers the board's current
// state.
int vdc_input_set_enabled_window(int mask, int on) { return EntryScope()->SetEnabledWindow(mask, on); }
int vdc_input_get_enabled_window() { return EntryScope()->GetEnabledWindow(); }
int vdc_output_set_standart(int) { return 0; }
int vdc_output_get_standart() { return 0; }
int vdc_output_set_slave(int) { return 0; }
int vdc_output_get_slave() { return 0; }
int vdc_output_set_rtce(int) { return 0; }
int vdc_output_get_rtce() { return 0; }
int vdc_output_set_vtrc(int) { return 0; }
int vdc_output_get_vtrc() { return 0; }
int vdc_output_set_delay(int) { return 0; }
int vdc_output_get_delay() { return 0; }
int vdc_output_set_is_component(int) { return 0; }
int vdc_output_get_is_component() { return 0; }
int vdc_output_set_freq(int) { return 0; }
int vdc_output_get_freq() { return 0; }
int vdc_output_set_phase(int) { return 0; }
int vdc_output_get_phase() { return 0; }
int vdc_output_set_pcb_revision(int) { return 0; }
int vdc_output_get_pcb_revision() { return 0; }
// Among the board's entries the output has only this getter; the output's size is set through
// vlmsim_SetOutputSize.
int vdc_output_get_scale(int* x, int* y, int* w, int* h) { return EntryScope()->GetOutputScale(x, y, w, h); }
int vxd_get_id() { return 0; }
// Answers what vlmsim_SetVersion last set, 1073 until then.
int vdc_get_version() { return EntryScope()->Version(); }
int vdc_get_status() { return 0; }
int vdc_source_a_set(int) { return 0; }
int vdc_source_b_set(int) { return 0; }
int vdc_writebank_a_set(int) { return 0; }
int vdc_writebank_b_set(int) { return 0; }
int vdc_readbank_a_set(int) { return 0; }
int vdc_readbank_b_set(int) { return 0; }
int vdc_mixer_a_set(int) { return 0; }
int vdc_mixer_b_set(int) { return 0; }
int vdc_mixer_alpha_set(int level) { return EntryScope()->SetMixerAlpha(level); }
// With blend mode 2, the board keys a field's video over black through its alpha plane.
int vdc_mixer_blender_set(int mode) { return EntryScope()->SetBlender(mode); }
int vdc_mixer_border_set(int) { return 0; }
int vdc_mixer_border_alpha_set(int) { return 0; }
int vdc_key_clipper_set(int) { return 0; }
int vdc_key_mode_set(int) { return 0; }
int vdc_key_filter_set(int) { return 0; }
int vdc_source_a_get() { return 0; }
int vdc_source_b_get() { return 0; }
int vdc_writebank_a_get() { return 0; }
int vdc_writebank_b_get() { return 0; }
int vdc_readbank_a_get() { return 0; }
int vdc_readbank_b_get() { return 0; }
int vdc_mixer_a_get() { return 0; }
int vdc_mixer_b_get() { return 0; }
int vdc_mixer_alpha_get() { return 0; }
int vdc_mixer_blender_get() { return 0; }
int vdc_mixer_border_get() { return 0; }
int vdc_mixer_border_alpha_get() { return 0; }
int vdc_key_clipper_get() { return 0; }
int vdc_key_mode_get() { return 0; }
int vdc_key_filter_get() { return 0; }
int vdc_key_off_set(int) { return 0; }
int vdc_key_blender_set(int) { return 0; }
int vdc_key_color_set(int, int, int) { return 0; }
int vdc_key_off_get() { return 0; }
int vdc_key_blender_get() { return 0; }
int vdc_put_video_data(int, int, int, int) { return 0; }
int vdc_put_video_alpha_data(int, int, int, int) { return 0; }
// The second pointer is dropped; only the buffer and the count reach the board, as in
// vdc_get_alpha below.
int vdc_put_alpha(void* buffer, void*, int count) { return EntryScope()->PutAlpha(buffer, count); }
int vdc_get_video_data(int, int, int, int) { return 0; }
int vdc_get_alpha(void* buffer, void*, int count) { return EntryScope()->GetAlpha(buffer, count); }
int vdc_get_alpha_2(void*, void*, int) { return 0; }
int vdc_write_key_table(int) { return 0; }
int vdc_write_new_key_table(int, int) { return 0; }
// The board writes the fifo's size through size and returns its address; vlmsim_SetFifoLimit makes
// it refuse larger fifos.
void* vdc_AllocVideoFifo(int* size) { return EntryScope()->AllocFifo(size); }
int vdc_ReleaseVideoFifo() { return EntryScope()->ReleaseFifo(); }
int vdc_AllocTitleBuffer(int) { return 0; }
int vdc_ReleaseTitleBuffer() { return 0; }
// The rate sets the tick of the board's clock, at which it shows one frame per tick.
int vdc_SetFormat(int w, int h, int rate, int scale) { return EntryScope()->SetFormat(w, h, rate, scale); }
int vdc_GetState() { return EntryScope()->GetState(); }
// Only the count reaches the board; the second argument is dropped.
int vdc_CheckFreeSize(int count, int) { return EntryScope()->CheckFreeSize(count); }
// Kind 4 with count 0 ends a frame and names its id; kind 1 is video and kind 2 is alpha of one
// field.
int vdc_AddData(int id, int field, int kind, int count) { return EntryScope()->AddData(id, field, kind, count); }
int vdc_Run() { return EntryScope()->Run(); }
int vdc_Pause() { return EntryScope()->Pause(); }
int vdc_Stop() { return EntryScope()->Stop(); }
// Only the second argument reaches the board.
int vdc_ResetCounter(int, int first) { return EntryScope()->ResetCounter(first); }
int vdc_GetFrameNumber() { return EntryScope()->FrameNumber(); }
int vdc_GetLastFrameNumber() { return EntryScope()->LastFrameNumber(); }
int vdc_GetTime() { return EntryScope()->Time(); }
int vdc_Flush() { return EntryScope()->Flush(); }
int vdc_FlushTail() { return EntryScope()->FlushTail(); }
int vdc_clear_timeouts(int) { return EntryScope()->ClearTimeouts(); }
int vdc_get_timeouts(int) { return EntryScope()->Timeouts(); }
int vdc_SeizeGPI(int line) { return EntryScope()->SeizeGPI(line); }
int vdc_FreeGPI(int line) { return EntryScope()->FreeGPI(line); }
// Answers 0 without waiting; the board's waits run in vdc_RunAfterWaitGPI instead.
int vdc_WaitGPIEvent(int, int) { return 0; }
// Ends when the line is raised, starting the output, when the time-out passes, or on cancel;
// fields count 20 ms each, so 50 fields wait one second.
int vdc_RunAfterWaitGPI(int line, int fields) { return EntryScope()->RunAfterWaitGPI(line, fields); }
int vdc_CancelWaitGPIEvent(int line, int run) { return EntryScope()->CancelWaitGPI(line, run); }
#ifndef KOBRIX_BOARD_LACKS_GPI_INFO
// Compiled only while KOBRIX_BOARD_LACKS_GPI_INFO is undefined; otherwise the library exports no
// vdc_GetGPIInfo even though vlminter.h declares it.
int vdc_GetGPIInfo(int line, char* name, int size, int* closed, int* input) {
  return EntryScope()->GetGPIInfo(line, name, size, closed, input);
}
#endif
int vdc_SetGPIInfo(int line, int closed, int input) { return EntryScope()->SetGPIInfo(line, closed, input); }
int vdc_SetGPIValue(int, int) { return 0; }
int vdc_GetGPIValue(int) { return 0; }
int vdc_GetGPIEventCnt(int) { return 0; }

// ---- Control ----------------------------------------------------------------

void vlmsim_SetOutputSize(int width, int height) { vlmsim::Board::Get().SetOutputSize(width, height); }
void vlmsim_SetFifoLimit(int bytes) { vlmsim::Board::Get().SetFifoLimit(bytes); }
void vlmsim_SetVersion(int version) { vlmsim::Board::Get().SetVersion(version); }
// The cast keeps the mask's bits as they are, bit n standing for resource n: a mask of 5 marks
// resources 0 and 2 as held by another holder, and 0 gives all of them back.
void vlmsim_SetForeignResources(int mask) { vlmsim::SetForeignResources(static_cast<uint32_t>(mask)); }
// Any nonzero value drives the clock; after that it moves only through vlmsim_AdvanceClock.
void vlmsim_SetClockDriven(int driven) { vlmsim::Board::Get().SetClockDriven(driven != 0); }
// Returns only once the board has done what falls due within those milliseconds.
void vlmsim_AdvanceClock(int milliseconds) { vlmsim::Board::Get().AdvanceClock(milliseconds); }
void vlmsim_SetDrain(int drain) { vlmsim::Board::Get().SetDrain(drain != 0); }
// Raises the line just as the monitor's buttons and keys or a write to the gpi file do.
void vlmsim_RaiseGPI(int line) { vlmsim::Board::Get().RaiseGPI(line); }
int vlmsim_GPIWaiting(int line) { return vlmsim::Board::Get().GPIWaiting(line) ? 1 : 0; }
// The answer is how many records there are, which can exceed max; a caller compares the two to
// tell whether the copy was cut short.
int vlmsim_GetAddDataLog(VlmSimAnnouncement* records, int max) {
  return vlmsim::Board::Get().GetAddDataLog(records, max);
}
void vlmsim_ClearAddDataLog() { vlmsim::Board::Get().ClearAddDataLog(); }
// Answers 0 when nothing was shown yet, otherwise the picture's pixel count even when max cut the
// copy.
int vlmsim_GetLastPicture(uint32_t* pixels, int max, int* width, int* height) {
  return vlmsim::Board::Get().GetLastPicture(pixels, max, width, height);
}
// Narrowed to 32 bits; the monitor only compares it with the last value it saw, so a wrap makes no
// difference.
uint32_t vlmsim_PictureSerial() { return static_cast<uint32_t>(vlmsim::Board::Get().PictureSerial()); }
// The monitor shows itself while this answers 1 and hides when it answers 0.
int vlmsim_InUse() { return vlmsim::Board::Get().InUse() ? 1 : 0; }
int vlmsim_GPIFile(char* path, int size) {
  // The path is looked up anew on each call, so it may change between calls.
  const std::string file = vlmsim::ClosedLinesFile();
  // With a null path or a size of 0 or less nothing is written, yet the length is still returned,
  // which lets a caller ask for the size first.
  if (path != nullptr && size > 0) {
    // One byte is kept for the terminator: a 30-character path into a size of 16 copies 15
    // characters and a null, and returns 30.
    const std::size_t n = std::min(file.size(), static_cast<std::size_t>(size - 1));
    file.copy(path, n);
    path[n] = '\0';
  }
  return static_cast<int>(file.size());
}

}  // extern "C"
