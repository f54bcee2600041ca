#pragma once
// The look the program shows when the lab's design cannot be read: the default styles (an empty
// style name, which every style name the design does not define falls back to) of the kinds
// whose defaults would paint nothing readable, in the design file's format. Without it a button
// is a black box: its default colour is 0 and its caption is drawn in the default black.

namespace woc {

inline constexpr char kBuiltInDesign[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<design>
  <font style="BuiltIn" name="Arial" size="10" color="#1F2328"/>
  <font style="BuiltInDisabled" master="BuiltIn" color="#8A9099"/>
  <button style="" back_painting="fillcolor" color="#E4E7EB" font="BuiltIn" font_dis="BuiltInDisabled"
          cursor="handpoint"/>
  <label style="" font="BuiltIn"/>
</design>
)";

} // namespace woc
