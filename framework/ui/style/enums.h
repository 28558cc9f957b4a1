#pragma once
// The closed vocabularies that style records and element kinds hold. Codes follow declaration
// order (first variant 0); each is one byte wherever it is stored, and its text form is its name.
#include <cstdint>

#include "framework/ui/style/text_form.h"

namespace vesk_ui {

VESK_UI_ENUM(TextCase, Upper, Lower, Capitalize);
VESK_UI_ENUM(TextWrap, Balance, Pretty);
VESK_UI_ENUM(WhiteSpace, Normal, NoWrap, PreWrap);
VESK_UI_ENUM(OverflowWrap, Normal, Anywhere);
VESK_UI_ENUM(TextSelect, None, Text, All);
VESK_UI_ENUM(TextAlign, Start, Center, End);
VESK_UI_ENUM(PointerEvents, Auto, None);
VESK_UI_ENUM(AlignItems, Start, Center, End, Stretch, Baseline);
VESK_UI_ENUM(Justify, Start, Center, End, SpaceBetween, SpaceAround);
VESK_UI_ENUM(Axis, Vertical, Horizontal);
VESK_UI_ENUM(PositionMode, Relative, Cover);
VESK_UI_ENUM(Overflow, Visible, Auto, Hidden, Clip);
VESK_UI_ENUM(ObjectFit, Fill, Contain, Cover);
VESK_UI_ENUM(ListMarker, None, Disc, Decimal);
VESK_UI_ENUM(ScrollbarWidth, Auto, Thin, None);
// Standing for the elevation amounts 0, 1, 4, 8 and 16 that the paint pass moves towards.
VESK_UI_ENUM(Elevation, E0, E1, E2, E3, E4);
VESK_UI_ENUM(CheckedState, False, True, Mixed);
VESK_UI_ENUM(PopupKind, Menu, Listbox, Tree, Grid, Dialog);
VESK_UI_ENUM(SortDirection, Ascending, Descending);
VESK_UI_ENUM(FocusScope, Trap, Return);
VESK_UI_ENUM(InputType, Text, Email, Password, Search, Number, Url, Tel, Date, Hidden);
VESK_UI_ENUM(ImageFill, Stretch, Tile);
VESK_UI_ENUM(BlendMode, Normal, Add, Multiply, Screen);
VESK_UI_ENUM(FormMethod, Get, Post);
VESK_UI_ENUM(InlineMark, Strong, Emphasis, Strikethrough, Code, Break);

// Motion timing tokens; the theme holds what each stands for.
VESK_UI_ENUM(DurationToken, Instant, Fast, Normal, Slow, Deliberate);
VESK_UI_ENUM(EasingToken, Standard, Enter, Exit, Emphasized);
VESK_UI_ENUM(EasingFamily, Quad, Cubic, Quart, Quint, Sine, Expo, Circ, Back, Elastic, Bounce);
VESK_UI_ENUM(StepPosition, Start, End, Both, None);

// A palette slot of the theme; the names are the roles' text forms.
VESK_UI_ENUM(ColorRole, Background, Surface, SurfaceHigh, Primary, OnPrimary, OnSurface, OnSurfaceVariant,
             Outline, Muted, Accent, OnAccent, Secondary, OnSecondary, Popover, OnPopover, Ring, Sidebar,
             OnSidebar, SidebarBorder, Danger, OnDanger, Success, Warning, Info, Scrim);

// The accessibility role of a node (property 70).
VESK_UI_ENUM(SemanticRole, GenericContainer, Section, Text, Heading, Button, Link, Image, Video, TextField,
             GameSurface, ScrollView, Table, TableRow, TableHeader, TableCell, Header, Main, Footer, Navigation,
             Article, List, ListItem, DescriptionList, DefinitionTerm, Definition, Label, ComboBox, ListBox,
             Option, Checkbox, Switch, Radio, RadioGroup, Slider, SpinButton, ProgressBar, Meter, Tab, TabList,
             TabPanel, Menu, MenuBar, MenuItem, MenuItemCheckbox, MenuItemRadio, Toolbar, Tooltip, Group,
             Separator, Tree, TreeItem, Grid, GridCell, Search, Form, Log, Timer, Dialog, AlertDialog, Alert,
             Status, Presentation);

// Inside effects and vector drawings.
VESK_UI_ENUM(SceneBlend, SourceOver, DestinationOut);
VESK_UI_ENUM(FillRule, NonZero, EvenOdd);
VESK_UI_ENUM(LineJoin, Miter, Round, Bevel);
VESK_UI_ENUM(LineCap, Butt, Round, Square);
VESK_UI_ENUM(GradientExtend, Pad, Repeat, Reflect);

static_assert(enum_count<ColorRole>() == 25);
static_assert(enum_count<SemanticRole>() == 62);
static_assert(enum_name(SemanticRole::Presentation) == "Presentation");
static_assert(enum_name(InputType::Hidden) == "Hidden");

}  // namespace vesk_ui
