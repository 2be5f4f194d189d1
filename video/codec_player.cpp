/*
 * Shows video through a codec that draws for itself into a fixed-size preview window, on top of
 * the screen player's set-up. The constructor grows the window's outer frame until the client area
 * matches the output size, and only then marks the player ready. PrepareTarget takes the window's
 * DC, FillDrawBegin hands it to the codec for the whole output area, and ResetPosition or the
 * destructor gives it back.
 */
#include "video/codec_player.h"

#include "media/video_data.h"
#include "model/error_codes.h"
#include "video/player.h"
#include "video/preview_window.h"

AVICodecPlayer::AVICodecPlayer(const SubPlayerInfo& stream, float rate, const ICINFO* info, HWND notify)
    : AVIScreenPlayer(stream, rate, info) {
  drawType = 3;
  // Only a player whose base set-up succeeded goes on; it is held unusable until the window is up
  // and sized, so any early return leaves it unusable.
  if (state != kSubReady) return;
  state = kSubUnusable;
  PreviewClientSize(videoWidth, videoHeight, VideoPlayer::zoom, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN), &outWidth, &outHeight);
  // The codec draws at one size: the window has no sizing frame.
  preview = new PreviewWindow(this, notify, outWidth, outHeight, false);
  if (!preview->Create()) return;
  window = *preview;
  ShowWindow(window, SW_SHOWNA);
  RECT client;
  GetClientRect(window, &client);
  // The client area may differ from what was asked: asking 320 by 240 and getting 314 by 211 gives
  // dw 6 and dh 29, and the outer rectangle grows by these.
  const int dw = outWidth - (client.right - client.left);
  const int dh = outHeight - (client.bottom - client.top);
  if (dw != 0 || dh != 0) {
    RECT outer;
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + dw, outer.bottom - outer.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  preview->ready = true;
  state = kSubReady;
}

AVICodecPlayer::~AVICodecPlayer() {
  if (preview != nullptr) {
    preview->owner = nullptr;
    preview->ready = false;
  }
  Stop();
  Finish(true);
  DeletePalette();
  EndDrawing();
  if (codec != nullptr) {
    ICClose(codec);
    codec = nullptr;
  }
  if (dc != nullptr && window != nullptr) ReleaseDC(window, dc);
  dc = nullptr;
}

void AVICodecPlayer::ResetPosition() {
  ForgetLastShownPicture();
  DeletePalette();
  EndDrawing();
  if (dc != nullptr) {
    ReleaseDC(window, dc);
    dc = nullptr;
  }
}

int32_t AVICodecPlayer::PrepareTarget() {
  if (dc == nullptr && window != nullptr) dc = GetDC(window);
  return dc != nullptr ? 0 : kErrNoMemory;
}

void AVICodecPlayer::FillDrawBegin(ICDRAWBEGIN& begin) {
  begin.dwFlags = ICDRAW_HDC | ICDRAW_BUFFER;
  begin.hwnd = window;
  begin.hdc = dc;
  begin.xDst = 0;
  begin.yDst = 0;
  begin.dxDst = outWidth;
  begin.dyDst = outHeight;
}

void AVICodecPlayer::SetWindowReady(bool ready) {
  if (preview != nullptr && preview->owner != nullptr) preview->ready = ready;
}

void AVICodecPlayer::UpdateView() {
  // ICM_DRAW_WINDOW takes the client rectangle in screen coordinates, and is sent only once
  // drawing has begun.
  if (codec == nullptr || window == nullptr || !drawBegun) return;
  RECT r;
  GetClientRect(window, &r);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&r, origin.x, origin.y);
  Send(ICM_DRAW_WINDOW, reinterpret_cast<DWORD_PTR>(&r));
}
