/*
 * Keeps every control value in one process-wide FakeControls, so a handler test can set the form's
 * state, run a handler, then check the stored values and the log of calls in order. Call
 * resetFakeControls before each test, since nothing else clears the values, log, questions or
 * answers. Each setter stores its value and appends one log line. Readers only return stored
 * values, so a control never set reads as empty, false or 0.
 */
#include "app/texts.h"
#include "fakes/fakes.h"

FakeControls& fakeControls() {
  static FakeControls controls;
  return controls;
}

void resetFakeControls() {
  FakeControls& c = fakeControls();
  c = FakeControls();
  // These are the form's design-time texts and states; statusColour keeps the default from the
  // struct.
  c.texts[ControlId::编辑框1] = kBaseNameDefault;
  c.texts[ControlId::编辑框2] = "";
  c.texts[ControlId::按钮1] = kStartRecording;
  c.texts[ControlId::按钮2] = kDiscardButton;
  c.enabled[ControlId::按钮1] = true;
  c.enabled[ControlId::按钮2] = true;
  c.timerPeriods[ControlId::时钟1] = 0;
  c.timerPeriods[ControlId::时钟3] = 0;
  c.statusText = kStatusDetecting;
}

void setEditText(ControlId edit, const std::string& text) {
  fakeControls().texts[edit] = text;
  fakeControls().log.push_back("edit " + text);
}
std::string readEditText(ControlId edit) { return fakeControls().texts[edit]; }
void setButtonCaption(ControlId button, const std::string& caption) {
  fakeControls().texts[button] = caption;
  fakeControls().log.push_back("caption " + caption);
}
std::string readButtonCaption(ControlId button) { return fakeControls().texts[button]; }
void enableButton(ControlId button, bool enabled) {
  fakeControls().enabled[button] = enabled;
  fakeControls().log.push_back(enabled ? "enable" : "disable");
}
void setTimerPeriod(ControlId timer, int32_t milliseconds) {
  // The stored period is clamped to 0 like the real one, but the log keeps the requested value, so
  // -5 logs "timer -5".
  fakeControls().timerPeriods[timer] = milliseconds < 0 ? 0 : milliseconds;
  fakeControls().log.push_back("timer " + std::to_string(milliseconds));
}
void setStatusText(const std::string& text) {
  fakeControls().statusText = text;
  fakeControls().log.push_back("status " + text);
}
std::string readStatusText() { return fakeControls().statusText; }
void setStatusColour(uint32_t colour) {
  fakeControls().statusColour = colour;
  fakeControls().log.push_back("colour " + std::to_string(colour));
}
bool askRetryOrGiveUp(const std::string& text) {
  FakeControls& controls = fakeControls();
  controls.questions.push_back(text);
  size_t asked = controls.questions.size();
  // Answers are used in asking order, so the third question gets answers[2]. With two answers
  // scripted, a third question gives asked 3 > 2, so the result is false, as 取消.
  return asked <= controls.answers.size() && controls.answers[asked - 1];
}
