// Seeds of the markup target: texts with every tag kind, nesting, bad
// groups and line feeds, under wrapping, the ellipsis, the shadow and
// password mode.
#include "fuzz/support/FuzzSupport.h"
#include "fuzz/text_markup/TextMarkupFuzz.h"

void FuzzWriteSeeds(FuzzSeeds& seeds)
{
    seeds.Add("plain", TextMarkupEncode(0x00, 0xFF, 0xFF, u"Hello"));
    seeds.Add("number", TextMarkupEncode(0x02, 0xFF, 0x02, u"pi {number:0:2} e {number:1} x {number:9}"));
    seeds.Add("string_nest", TextMarkupEncode(0x03, 0x20, 0xFF, u"{string:0} and {string:1}"));
    seeds.Add("colour_sprite",
              TextMarkupEncode(0x06, 0xFF, 0x04, u"{color:rgb(255,0,0)}red{color} {sprite:0}{sprite:1}"));
    seeds.Add("nbsp_wrap", TextMarkupEncode(0x01, 0x0C, 0xFF, u"aa b{nbsp}b cc\ndd\r\n{foo} {color :x}"));
    seeds.Add("ellipsis", TextMarkupEncode(0x09, 0x0A, 0xFF, u"abcdefghij{number:0}"));
    seeds.Add("password", TextMarkupEncode(0x20, 0xFF, 0x01, u"x{y}z"));
    seeds.Add("unclosed", TextMarkupEncode(0x00, 0xFF, 0xFF, u"{number:0:123456789{color:rgb(1,2"));
}
