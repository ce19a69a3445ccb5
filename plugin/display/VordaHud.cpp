/*
 * Draws one movable text panel over the game through the host's render service and handles its
 * mouse. The constructor places it from the configuration and calls HudInit, which creates the
 * font and swaps the render surface. Refresh redraws the background, the picture and each text
 * line from items_, first rebuilding the surface when it was lost or when rebuildPending_ was set
 * by a move or by a call made during HudInit. WindowMessage moves left_ and top_ while the panel
 * is dragged, saves the rectangle on release, and clears and hides the panel on a close click.
 * Host calls are wrapped so that failures only reach the debug log or the chat.
 */
#include "plugin/display/VordaHud.h"

#include <algorithm>

#include "plugin/host/AppConfig.h"
#include "plugin/host/FlagGuard.h"
#include "plugin/host/decal/Plugin.h"
#include "shared/TextHelpers.h"

namespace plimo {

namespace {
// Added to every item's icon number before it is passed to DrawImage.
constexpr int32_t kIconBase = 0x6000000;
constexpr int kLineHeight = 16;
constexpr int kTextTop = 20;
constexpr int kTextLeft = 20;
// The right single quotation mark of the game's code page shows as an apostrophe.
constexpr char kRightQuote = static_cast<char>(0x92);
} // namespace

// Only left and top are taken from the stored rectangle; width and height come from the arguments,
// and the stored right and bottom only reach the log. Without a Config callback, or while it
// returns nullptr, the panel stands at 30,80.
TVordaHud::TVordaHud(int kind, int width, int height, const THudHost& host)
    : host_(host), kind_(kind), width_(width), height_(height) {
    decal::Rect position{30, 80, 400, 400};
    if (TAppConfig* config = host_.Config ? host_.Config() : nullptr) position = config->ReadPosition(kind);
    left_ = position.left;
    top_ = position.top;
    Log("Hud Create " + std::to_string(kind) + " " + std::to_string(left_) + "," + std::to_string(top_) +
        " " + std::to_string(position.right) + "x" + std::to_string(position.bottom));
    HudInit();
}

// Exceptions are swallowed because a destructor must not throw; nothing is removed when there is
// no surface or no render service.
TVordaHud::~TVordaHud() {
    try {
        if (surface_ != nullptr && host_.Render != nullptr) {
            surface_->SetEnabled(false);
            host_.Render->RemoveHud(surface_);
        }
    } catch (...) {
    }
}

void TVordaHud::Log(const std::string& text) const {
    if (host_.OnDebugLog) host_.OnDebugLog(text);
}

// ready_ stays false until the end, so Refresh starts no rebuild of its own meanwhile. It turns
// true even when no surface could be made; Refresh then returns at once on the null surface.
void TVordaHud::HudInit() {
    if (Stopped()) return;
    // Never waits: a call while one runs (the host may deliver a lost device inside its own calls) only asks
    // for the surface to be made again at the next Refresh.
    if (busy_) {
        rebuildPending_ = true;
        return;
    }
    TFlagGuard busy(busy_);
    ready_ = false;
    try {
        // A missing site or a failed CreateFont is only logged; font_ keeps its previous value,
        // and Measure falls back to its estimate when font_ is empty.
        if (host_.Site == nullptr) throw std::runtime_error("no plugin site");
        try {
            font_ = host_.Site->CreateFont("Times New Roman", 16);
        } catch (const std::exception& e) {
            Log(std::string("Except HudInit 2 ") + e.what());
        }
    } catch (const std::exception& e) {
        Log(std::string("Except HudInit 1 ") + e.what());
    }
    // Built from the current left_ and top_, which is how a drag made in WindowMessage takes
    // effect.
    const decal::Rect rect{left_, top_, left_ + width_, top_ + height_};
    if (surface_ != nullptr) {
        // surface_ is cleared before the old surface is disabled and removed, so a throw there
        // leaves no pointer to a removed surface.
        decal::IHud* old = surface_;
        surface_ = nullptr;
        try {
            old->SetEnabled(false);
            if (host_.Render != nullptr) host_.Render->RemoveHud(old);
        } catch (const std::exception& e) {
            Log(std::string("Except HudInit 2B ") + e.what());
        }
    }
    try {
        if (host_.Render != nullptr) surface_ = host_.Render->CreateHud(rect);
        if (surface_ != nullptr) surface_->SetEnabled(true);
    } catch (const std::exception& e) {
        surface_ = nullptr;
        Log("Except HudInit 3 x=" + std::to_string(left_) + " y=" + std::to_string(top_) + " " + e.what());
    }
    // Clears the new surface to colour 0 so it shows nothing until the first Refresh.
    if (surface_ != nullptr) {
        try {
            surface_->BeginRender();
            surface_->Fill({0, 0, width_, height_}, 0);
            surface_->EndRender();
        } catch (const std::exception& e) {
            Log(std::string("Except HudInit 4 ") + e.what());
        }
    }
    ready_ = true;
}

void TVordaHud::Refresh() {
    if (Stopped() || surface_ == nullptr) return;
    // stage names the last step reached, so the log line tells where a failure happened.
    std::string stage = "0";
    try {
        if (!surface_->CanRender()) return;
        // Same deferral as in HudInit: a call during a rebuild only marks another one.
        if (busy_) {
            rebuildPending_ = true;
            return;
        }
        stage = "1";
        // A rebuild starts only after a completed HudInit, and the rebuilt surface can be null.
        // Visibility is checked after this, so a hidden panel still gets a fresh surface.
        if (ready_ && (surface_->Lost() || rebuildPending_)) {
            rebuildPending_ = false;
            HudInit();
            if (surface_ == nullptr) return;
        }
        if (!visible_) return;
        stage = "2";
        surface_->BeginRender();
        surface_->Fill({0, 0, width_, height_}, backgroundColour_);
        if (!picture_.empty()) {
            stage = "3";
            surface_->DrawPicture({0, 0, width_, height_}, picture_, 100);
        }
        stage = "4";
        for (int32_t line = 0; line < static_cast<int32_t>(items_.Count()); ++line)
            DrawTextOnLine(line);
        stage = "5";
        surface_->EndRender();
    } catch (const std::exception& e) {
        Log("Error Hud  Refresh " + stage + " " + e.what());
    }
}

// Example: without a font, "Hello" measures 40 by 16.
decal::TextSize TVordaHud::Measure(const std::string& text) const {
    if (font_) return font_->MeasureText(text);
    // Without the host's font: its size at 16 pixels, letters about half as wide.
    return {static_cast<int>(text.size()) * 8, 16};
}

// Each item is drawn in its own try block, so one failing item does not stop the rest of the line.
// A failure to fetch the line goes to the chat in colour 13 instead of the log.
void TVordaHud::DrawTextOnLine(int32_t line) {
    std::vector<TDrawObject> onLine;
    try {
        onLine = items_.ItemsOnLine(line);
    } catch (const std::exception& e) {
        if (host_.OnChat)
            host_.OnChat("Error NextItemOnLine. Line=" + std::to_string(line) + " " + e.what(), 13);
        return;
    }
    if (onLine.empty()) return;
    std::string stage = "1";
    std::string current;
    try {
        const int y = line * kLineHeight + kTextTop;
        surface_->SelectFont("Arial", 14);
        for (const auto& item : onLine) {
            current = item.text;
            try {
                stage = "2";
                // Example for item.x = 0: the icon covers x 20 to 36 and its text starts at 48;
                // without an icon the text starts at 20.
                int x = item.x + kTextLeft;
                if (item.icon != 0) {
                    surface_->DrawImage(item.icon + kIconBase, {x, y, x + 16, y + 16});
                    x = item.x + 48;
                }
                stage = "3";
                std::string text = item.text;
                std::replace(text.begin(), text.end(), kRightQuote, '\'');
                // Measured after the replacement so the rectangle fits the text actually written.
                const decal::TextSize size = Measure(text);
                stage = "4";
                surface_->WriteText({x, y, x + size.width, y + size.height}, item.colour, text);
            } catch (const std::exception& e) {
                Log("Error DrawTextOnLine2 " + stage + " *" + current + "*" + e.what());
            }
        }
    } catch (const std::exception& e) {
        Log("Error DrawTextOnLine " + stage + " *" + current + "*" + e.what());
    }
}

// visible_ follows the request even when the surface could not be switched, and Refresh draws the
// panel at once when it is shown.
void TVordaHud::SetVisible(bool on) {
    if (Stopped()) return;
    try {
        if (surface_ != nullptr) surface_->SetEnabled(on);
    } catch (const std::exception& e) {
        Log(std::string("Error Hud SetVisible ") + e.what());
    }
    visible_ = on;
    Refresh();
}

void TVordaHud::ClearLines() {
    items_.Clear();
}

// Each wrapped piece takes its own line from line on. A blank text deletes that one line and
// leaves line unchanged.
void TVordaHud::AddLines(int32_t x, int32_t& line, int32_t icon, uint32_t colour, const std::string& text) {
    if (Stopped() || line >= kLineLimit) return;
    if (shared::IsBlank(text)) {
        items_.DeleteLine(line);
        return;
    }
    for (const auto& piece : shared::SplitLines(shared::WrapLines(text, kWrapWidth, true))) {
        // A piece that could not be wrapped (no place to break) shows its length instead.
        const std::string shown = piece.size() > kWrapWidth ? "Tilt " + std::to_string(piece.size()) : piece;
        items_.Set(x, line, shown, colour, icon);
        ++line;
    }
}

// The square is half-open: with kHotSpot 15 and left 100, x 100 to 114 is inside and 115 is not.
bool TVordaHud::InSquare(const decal::Point& p, int left, int top) const {
    return p.x >= left && p.x < left + kHotSpot && p.y >= top && p.y < top + kHotSpot;
}

// The cursor is read from the system and turned into game-window client coordinates, the same
// space as left_ and top_. Nothing happens while the panel is hidden or a service is missing.
void TVordaHud::WindowMessage(uint32_t message) {
    if (Stopped() || !visible_) return;
    std::string stage = "1";
    try {
        if (host_.System == nullptr || host_.Site == nullptr) return;
        const decal::Point screen = host_.System->CursorPosition();
        decal::Point client = screen;
        if (!host_.System->ScreenToClient(host_.Site->GameWindow(), client)) return;
        const bool inHandle = InSquare(client, left_, top_);
        const bool inClose = InSquare(client, left_ + width_ - kHotSpot, top_);
        stage = "2";
        // Both flags are reset first, so a press outside the squares cancels any drag or close.
        if (message == decal::wm::LButtonDown) {
            dragging_ = false;
            closePressed_ = false;
            if (inHandle) {
                dragging_ = true;
                dragAnchor_ = screen;
            }
            if (inClose) closePressed_ = true;
        } else if (message == decal::wm::MouseMove && dragging_) {
            stage = "3";
            // Moves by the cursor's change since the last message and never past the left or top
            // edge. Example: left_ 100, anchor x 500 and cursor x 480 give 80, and the anchor
            // becomes 480.
            left_ = std::max(0, left_ + screen.x - dragAnchor_.x);
            top_ = std::max(0, top_ + screen.y - dragAnchor_.y);
            dragAnchor_ = screen;
            rebuildPending_ = true;
        } else if (message == decal::wm::LButtonUp) {
            stage = "4";
            // The new rectangle is stored under this panel's kind only at the end of a drag. A
            // kind without a stored position throws from the configuration, and the throw ends up
            // in the log below.
            if (dragging_) {
                if (TAppConfig* config = host_.Config ? host_.Config() : nullptr)
                    config->WritePosition(kind_, {left_, top_, left_ + width_, top_ + height_});
                rebuildPending_ = true;
            }
            // Closing needs both the press and the release inside the close square.
            if (inClose && closePressed_) {
                ClearLines();
                SetVisible(false);
            }
            dragging_ = false;
            closePressed_ = false;
        }
    } catch (const std::exception& e) {
        Log("Exception in WindowMessage Huds " + stage + "  " + e.what());
    }
}

} // namespace plimo
