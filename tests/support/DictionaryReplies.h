#pragma once

// Replies of the translation service that carry dictionary parts, for the
// tests of reading and showing them.

namespace testsupport::replies {

// A recorded reply for "example" (English to Chinese, every dictionary part
// asked for), from the vitest tests of an open-source JavaScript client of
// the service (the `example5` fixture of its parse tests, found through the
// code search), trimmed to three translations of the noun. Element 0 ends
// with the reading row [null, null, target reading, source reading]; then
// 1 by part of speech, 5 other translations, 11 synonyms, 12 definitions,
// 13 examples.
inline constexpr char Example[] =
    R"([[["例子","example",null,null,10],[null,null,"Lìzi","iɡˈzampəl"]],)"
    R"([["名词",["例","例子","范例"],[["例",["example","case","instance","regulation","precedent","rule"],null,0.20961139],)"
    R"(["例子",["example","case","instance"],null,0.075916216],)"
    R"(["范例",["example","paradigm","model","exemplification","pattern"],null,0.0052475184]],"example",1]],)"
    R"("en",null,null,[["example",null,[["例子",1000,true,false,[10,3],null,[[3]]],["例",1000,true,false,[2]],)"
    R"(["示例",0,true,false,[8]]],[[0,7]],"example",0,0]],1,[],[["en"],null,[1],["en"]],null,null,)"
    R"([["名词",[[["specimen","sample","exemplar","exemplification","instance","case","representative case",)"
    R"("typical case","case in point","illustration"],"m_en_gbus0339130.007"],[["precedent","lead","guide","model",)"
    R"("pattern","blueprint","template","paradigm","exemplar","ideal","standard","parallel case","role model"],)"
    R"("m_en_gbus0339130.014"]],"example",1]],)"
    R"([["名词",[["a thing characteristic of its kind or illustrating a general rule.","m_en_gbus0339130.007",)"
    R"("it's a good example of how European action can produce results"],["a person or thing regarded in terms )"
    R"(of their fitness to be imitated or the likelihood of their being imitated.","m_en_gbus0339130.014",)"
    R"("it is vitally important that parents should set an example"]],"example",1],)"
    R"(["动词",[["be illustrated or exemplified.","m_en_gbus0339130.016","the extent of Allied naval support is )"
    R"(exampled by the navigational specialists provided"]],"example",2]],)"
    R"([[["it's a good <b>example</b> of how European action can produce results",null,null,null,null,)"
    R"("m_en_gbus0339130.007"],["it is vitally important that parents should set an <b>example</b>",null,null,)"
    R"(null,null,"m_en_gbus0339130.014"],["she followed her brother's <b>example</b> and deserted her family",)"
    R"(null,null,null,null,"m_en_gbus0339130.014"]]]])";

// A recorded reply for "a" (English to English), from
// bazigor/google-translate-recorder, spec/data/aspen-en.har.js (a browser's
// HAR recording of 2015). The service then left empty elements out
// (`[,,,"x"]`); they are written here as null, as it writes them today.
// Trimmed: two definitions, two examples, the reading row left out. No
// dictionary by part of speech (the languages are the same); the marks in
// the examples are escaped (\u003cb\u003e) as the service sent them.
inline constexpr char A[] =
    R"([[["a","a",null,null,0]],null,"en",null,null,null,0.79799998,null,[["en"],null,[0.79799998]],null,null,)"
    R"([["noun",[[["axerophthol"],""],[["adenine"],""],[["angstrom unit","angstrom"],""],[["ampere","amp"],""]],"a"]],)"
    R"([["article",[["used when referring to someone or something for the first time in a text or conversation.",)"
    R"("m_en_us1219181.001","a man came out of the room"],["used to indicate membership of a class of people or )"
    R"(things.","m_en_us1219181.006","he is a lawyer"]],"a"]],)"
    R"([[["The site takes in 2,000 tons of trash on a typical day, charging an average $30 )"
    R"(\u003cb\u003ea\u003c/b\u003e ton.",null,null,null,3,"m_en_us1219181.007"],)"
    R"(["\u003cb\u003ea\u003c/b\u003e hundred",null,null,null,3,"m_en_gb0000030.002"]]],)"
    R"([["A","a-","a.","a lot"]]])";

// English to Vietnamese and Vietnamese to English, in the shapes of the
// recorded replies above (no public recording of these directions was
// found): the part-of-speech names come in the target language, as in the
// recordings.
inline constexpr char HelloToVietnamese[] =
    R"([[["Xin chào","hello",null,null,10],[null,null,null,"həˈlō"]],)"
    R"([["thán từ",["xin chào","chào"],[["xin chào",["hello","hi"],null,0.6],["chào",["hello","goodbye"],null,0.2]],)"
    R"("hello",9],["danh từ",["lời chào"],[["lời chào",["greeting","hello"],null,0.1]],"hello",1]],)"
    R"("en",null,null,[["hello",null,[["Xin chào",1000,true,false,[10]],["Chào",1000,true,false,[3]]],[[0,5]],)"
    R"("hello",0,0]],1,[],[["en"],null,[1],["en"]],null,null,)"
    R"([["thán từ",[[["hi","hey","howdy","greetings"],"m_en_gbus0460730.006"]],"hello",9]],)"
    R"([["thán từ",[["used as a greeting or to begin a phone conversation.","m_en_gbus0460730.006",)"
    R"("hello there, Katie!"]],"hello",9]],)"
    R"([[["<b>hello</b> there, Katie!",null,null,null,null,"m_en_gbus0460730.006"]]]])";

inline constexpr char HouseToEnglish[] =
    R"([[["House","nhà",null,null,10]],)"
    R"([["noun",["house","home","building"],[["house",["nhà","căn nhà"],null,0.5],["home",["nhà","quê nhà"],null,0.3],)"
    R"(["building",["tòa nhà","nhà"],null,0.01]],"nhà",1]],)"
    R"("vi",null,null,[["nhà",null,[["House",1000,true,false,[10]],["home",1000,true,false,[3]]],[[0,3]],"nhà",0,0]],)"
    R"(1,[],[["vi"],null,[1],["vi"]]])";

} // namespace testsupport::replies
