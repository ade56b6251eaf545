#pragma once
// The main form as it is loaded: its caption, size, controls and timers.
// Nobody ever sees the form, so one geometry serves every system; each
// system's window is built from this table alone.
#include <chrono>

namespace vask {

enum class FormControlKind { Label, Edit, Button, RadioButton, CheckBox, SpeedButton };

struct FormControl {
    const char* name;
    FormControlKind kind;
    const char32_t* caption;  // Unicode: each system writes it in its own text
    int x, y, width, height;  // in the form's client area
    bool visible;
    bool checked;        // a radio button selected, a check box ticked
    bool defaultButton;  // the button that Return presses
};

inline constexpr char32_t kFormCaption[] = U"Interfaz VaskViewer";
inline constexpr int kFormClientWidth = 344;
inline constexpr int kFormClientHeight = 162;

// The controls in the form's declaration order. None has a handler, and no
// code reads or changes them.
inline constexpr FormControl kFormControls[] = {
    {"Label1", FormControlKind::Label, U"Dirección IP/nombre del servidor PACS", 16, 16, 312, 16, true, false, false},
    {"Edit1", FormControlKind::Edit, U"", 16, 36, 280, 21, true, false, false},
    {"Button1", FormControlKind::Button, U"Guardar", 168, 124, 75, 25, true, false, true},
    {"Button2", FormControlKind::Button, U"Cancelar", 253, 124, 75, 25, true, false, false},
    {"RadioButton1", FormControlKind::RadioButton, U"Http", 16, 68, 80, 17, true, true, false},
    {"RadioButton2", FormControlKind::RadioButton, U"Https", 104, 68, 80, 17, true, false, false},
    {"CheckBox1", FormControlKind::CheckBox, U"Crear protocolo vask://", 16, 94, 200, 17, true, true, false},
    {"SpeedButton1", FormControlKind::SpeedButton, U"", 300, 36, 23, 22, false, false, false},
};

// Timer1's first tick runs the job; Timer2 ends the program after it.
inline constexpr std::chrono::milliseconds kTimer1Interval{10};
inline constexpr std::chrono::milliseconds kTimer2Interval{3000};

}  // namespace vask
