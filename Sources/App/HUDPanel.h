#pragma once
// What the application model asks of the heads-up display's windows. The
// live panel is the display controller; tests record the calls instead.

class HUDPanel {
public:
    virtual ~HUDPanel() = default;
    // Puts the display on screen, showing the model's current state.
    virtual void show() = 0;
    // Takes the display off screen (at once or after its own fade).
    virtual void hide() = 0;
    // Whether the display takes clicks (a card or a placed event).
    virtual void setInteractive(bool interactive) = 0;
};
