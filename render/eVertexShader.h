#pragma once
// A vertex shader as materials and draw records name it. Nothing on this
// console creates one: the pointers stay null, and the draw queue hands
// them to the video service, which does nothing with them.
class eVertexShader {};
