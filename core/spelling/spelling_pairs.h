/*
 * Holds the word table that respelling searches in both directions: for Gb a word is looked up
 * among the American forms and replaced by the British one, for Us the other way round. Only whole
 * words match, so each inflected form needs a row of its own: "colors" has one and becomes
 * "colours", while "flavors" has none and stays as it is.
 */
#pragma once
// American and British spellings of the words that dictation most often writes in the other form.
#include <array>
#include <string_view>

namespace murmel {

// One row of the table. The initialisers below are positional, American first; a swapped row would
// convert in the wrong direction. The array's size is written out, so a new row needs a higher
// count to compile.
struct SpellingPair {
  std::string_view american;
  std::string_view british;
};

// All lower case, in a fixed order; every form occurs once, so the first match is the only one.
inline constexpr std::array<SpellingPair, 57> SPELLING_PAIRS = {{
    {"color", "colour"},
    {"colors", "colours"},
    {"colored", "coloured"},
    {"favorite", "favourite"},
    {"favorites", "favourites"},
    {"favor", "favour"},
    {"behavior", "behaviour"},
    {"behaviors", "behaviours"},
    {"honor", "honour"},
    {"humor", "humour"},
    {"labor", "labour"},
    {"neighbor", "neighbour"},
    {"neighbors", "neighbours"},
    {"flavor", "flavour"},
    {"harbor", "harbour"},
    {"rumor", "rumour"},
    {"center", "centre"},
    {"centers", "centres"},
    {"theater", "theatre"},
    {"meter", "metre"},
    {"meters", "metres"},
    {"liter", "litre"},
    {"fiber", "fibre"},
    {"organize", "organise"},
    {"organized", "organised"},
    {"organizing", "organising"},
    {"organization", "organisation"},
    {"organizations", "organisations"},
    {"realize", "realise"},
    {"realized", "realised"},
    {"recognize", "recognise"},
    {"recognized", "recognised"},
    {"apologize", "apologise"},
    {"prioritize", "prioritise"},
    {"summarize", "summarise"},
    {"optimize", "optimise"},
    {"optimized", "optimised"},
    {"customize", "customise"},
    {"customized", "customised"},
    {"analyze", "analyse"},
    {"analyzed", "analysed"},
    {"catalog", "catalogue"},
    {"dialog", "dialogue"},
    {"defense", "defence"},
    {"license", "licence"},
    {"offense", "offence"},
    {"traveled", "travelled"},
    {"traveling", "travelling"},
    {"canceled", "cancelled"},
    {"canceling", "cancelling"},
    {"modeling", "modelling"},
    {"labeled", "labelled"},
    {"jewelry", "jewellery"},
    {"gray", "grey"},
    {"aluminum", "aluminium"},
    {"pajamas", "pyjamas"},
    {"mom", "mum"},
}};

}  // namespace murmel
