/*
 * Turns WGSL text into a `Module` by recursive descent over a token list. `parse_module` tokenizes
 * first and hands the tokens to a one-shot `Parser`, whose methods share the read position, the
 * module being built and a single error slot. Declarations read statements, statements read
 * expressions, and children enter the module's arenas before the node that refers to them by
 * index. After the first error the methods still return valid indices while their loops unwind,
 * and `run` then returns that error in place of the partial module.
 */
#include "framework/gpu_render/custom_post/wgsl/wgsl_parser.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/gpu_render/custom_post/wgsl/wgsl_lexer.h"

namespace vesk_render::wgsl {

namespace wgsl_parser_detail {

// Binding strength of a binary operator, 0 for a token that is none. WGSL forbids mixing some of
// these without parentheses; accepting the mix here leaves that error to the device's compiler.
int binary_precedence(const Token& t) {
  // Template brackets have token kinds of their own, so the `>` that closes `vec4<f32>` gets 0
  // here and ends the argument's expression instead of reading as a comparison.
  if (t.kind != TokenKind::punct) return 0;
  const std::string_view p = t.text;
  if (p == "||") return 1;
  if (p == "&&") return 2;
  if (p == "|") return 3;
  if (p == "^") return 4;
  if (p == "&") return 5;
  if (p == "==" || p == "!=") return 6;
  if (p == "<" || p == ">" || p == "<=" || p == ">=") return 7;
  if (p == "<<" || p == ">>") return 8;
  if (p == "+" || p == "-") return 9;
  if (p == "*" || p == "/" || p == "%") return 10;
  return 0;
}

// The operators are listed one by one because a test for a trailing `=` would also catch the
// comparisons `==`, `!=`, `<=` and `>=`.
bool is_compound_assign(std::string_view p) {
  return p == "+=" || p == "-=" || p == "*=" || p == "/=" || p == "%=" || p == "&=" || p == "|=" || p == "^=" ||
         p == "<<=" || p == ">>=";
}

std::string describe(const Token& t) {
  switch (t.kind) {
    case TokenKind::end: return "end of file";
    case TokenKind::template_start: return "`<`";
    case TokenKind::template_end: return "`>`";
    default: return "`" + std::string(t.text) + "`";
  }
}

// Title code is outside input: nesting beyond this (brackets, operators, blocks, or an operator
// chain's depth in the tree) is refused, so that neither the parser nor the walks over its tree
// can run out of stack.
constexpr int kMaxNesting = 256;
// The number is written out in the text, so it has to change together with `kMaxNesting`.
const std::string kTooDeep = "the code nests deeper than 256 levels";

// Needs a non-empty token list that ends in an `end` token: `peek` falls back on the last token,
// and the loop in `run` leaves only at that kind or on an error. One parser serves one run, since
// `run` moves the module out.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::expected<Module, Error> run() {
    skip_directives();
    while (!error_ && peek().kind != TokenKind::end) global_decl();
    if (error_) return std::unexpected(*error_);
    return std::move(module_);
  }

 private:
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Module module_;
  // The first failure. Once it is set, the declaration, statement and expression loops stop, and
  // `run` discards the module.
  std::optional<Error> error_;
  // The recursion depth at this moment, which falls again as calls return; `expr_depth_` measures
  // the finished trees instead.
  int nesting_ = 0;
  // Parallel to `module_.exprs` and read with the same index, so both must grow together, as they
  // do in `add`. A leaf has depth 1, a parent one more than its deepest child.
  std::vector<int> expr_depth_;  // of each expression's tree

  // Counts one level of the parser's recursion while it lives.
  struct Nested {
    Parser& parser;
    // The count goes up even when the limit is passed, so that the destructor's decrement balances
    // it. The constructor cannot stop its caller, which has to test `error_` right afterwards or
    // it would recurse further. A pair of parentheses costs two levels, one in `expression` and
    // one in `unary`.
    explicit Nested(Parser& p) : parser(p) {
      if (++parser.nesting_ > kMaxNesting) parser.fail(kTooDeep, parser.peek().span());
    }
    ~Nested() { --parser.nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
  };

  const Token& peek(std::size_t ahead = 0) const {
    const std::size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  // Stays on the last token instead of stepping past it, so `pos_` remains a valid index. The
  // returned reference outlives the step, because the token list is not changed after
  // construction.
  const Token& take() {
    const Token& t = peek();
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  // Compares the whole token, so asking for `-` does not match `->` or `-=`.
  bool at_punct(std::string_view p, std::size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::punct && t.text == p;
  }
  // Keywords arrive as ordinary identifiers; they are told apart by their text, at the places
  // where the grammar looks for them.
  bool at_word(std::string_view w, std::size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::ident && t.text == w;
  }
  bool accept(std::string_view p) {
    if (!at_punct(p)) return false;
    take();
    return true;
  }
  // Only the first error is kept. Callers may carry on for a few steps after a failure, and the
  // follow-up errors this produces are dropped here.
  void fail(std::string message, Span span) {
    if (!error_) error_ = Error{std::move(message), span};
  }
  void fail_expected(std::string_view what) {
    fail("expected " + std::string(what) + ", found " + describe(peek()), peek().span());
  }
  bool expect(std::string_view p) {
    if (accept(p)) return true;
    fail_expected("`" + std::string(p) + "`");
    return false;
  }
  std::optional<Token> expect_ident(std::string_view what) {
    if (peek().kind == TokenKind::ident) return take();
    fail_expected(what);
    return std::nullopt;
  }
  // The span from `start` to the end of the last token taken.
  Span since(std::uint32_t start) const {
    const Token& last = tokens_[pos_ > 0 ? pos_ - 1 : 0];
    const std::uint32_t end = last.offset + static_cast<std::uint32_t>(last.text.size());
    // When nothing was taken since `start`, the last token can end before it: with a token at
    // offset 10 of size 3 and `start` 14, `end` is 13. The length is then 0 rather than a wrapped
    // unsigned difference.
    return {start, end > start ? end - start : 0};
  }
  ExprId add(Expr e) {
    int depth = 0;
    for (const ExprId id : e.operands) depth = std::max(depth, expr_depth_[id]);
    for (const ExprId id : e.template_args) depth = std::max(depth, expr_depth_[id]);
    // A chain such as `a + a + a` is read in a loop, so `nesting_` does not see its length, yet
    // each operator deepens the tree by one. With 255 operators the depth is 256 and passes; one
    // more is refused. The node is stored even then, which keeps the returned index valid.
    if (depth + 1 > kMaxNesting) fail(kTooDeep, e.span);
    expr_depth_.push_back(depth + 1);
    module_.exprs.push_back(std::move(e));
    return static_cast<ExprId>(module_.exprs.size() - 1);
  }
  StmtId add(Stmt s) {
    module_.stmts.push_back(std::move(s));
    return static_cast<StmtId>(module_.stmts.size() - 1);
  }

  // `enable`, `requires` and `diagnostic` directives lead the module; none changes what it holds.
  void skip_directives() {
    // The content up to the `;` is skipped unread. If the text ends first, `expect` records the
    // error and the `end` token fails this condition, so the loop still finishes.
    while (at_word("enable") || at_word("requires") || (at_word("diagnostic") && at_punct("(", 1))) {
      while (!at_punct(";") && peek().kind != TokenKind::end) take();
      expect(";");
    }
  }

  std::vector<Attribute> attributes() {
    std::vector<Attribute> list;
    while (!error_ && at_punct("@")) {
      const std::uint32_t start = take().offset;
      const auto name = expect_ident("an attribute name");
      if (!name) break;
      Attribute a{std::string(name->text), {}, {}};
      if (accept("(")) {
        // Testing for the closing token at the head of each round accepts an empty list as well as
        // a trailing comma. The member, parameter, template and call argument lists below work the
        // same way.
        while (!error_ && !at_punct(")")) {
          a.args.push_back(expression());
          if (!accept(",")) break;
        }
        expect(")");
      }
      a.span = since(start);
      list.push_back(std::move(a));
    }
    return list;
  }

  // Each call must either take a token or record an error, because the loop in `run` calls it
  // again until one of the two ends the input.
  void global_decl() {
    if (accept(";")) return;
    std::vector<Attribute> attrs = attributes();
    if (error_) return;
    if (at_word("fn")) return function_decl(std::move(attrs));
    if (at_word("var")) return global_var(std::move(attrs));
    if (at_word("const") || at_word("override")) return global_const(std::move(attrs));
    if (at_word("struct")) return struct_decl();
    if (at_word("alias")) return alias_decl();
    if (at_word("const_assert")) {
      const StmtId s = const_assert_statement();
      module_.const_asserts.push_back(s);
      return;
    }
    fail_expected("a global declaration");
  }

  void struct_decl() {
    const std::uint32_t start = take().offset;
    const auto name = expect_ident("a struct name");
    // `expect_ident` and `expect` have recorded the error by the time they fail, so a bare return
    // is enough here and in the other declarations; the half-read struct is dropped.
    if (!name || !expect("{")) return;
    StructDecl decl{std::string(name->text), {}, {}};
    while (!error_ && !at_punct("}")) {
      const std::uint32_t member_start = peek().offset;
      StructMember m;
      m.attributes = attributes();
      const auto member = expect_ident("a member name");
      if (!member || !expect(":")) return;
      m.name = std::string(member->text);
      m.type = type();
      m.span = since(member_start);
      decl.members.push_back(std::move(m));
      if (!accept(",")) break;
    }
    expect("}");
    decl.span = since(start);
    module_.structs.push_back(std::move(decl));
  }

  void alias_decl() {
    const std::uint32_t start = take().offset;
    const auto name = expect_ident("an alias name");
    if (!name || !expect("=")) return;
    AliasDecl decl{std::string(name->text), type(), {}};
    expect(";");
    decl.span = since(start);
    module_.aliases.push_back(std::move(decl));
  }

  // Reads an attribute's single integer literal, so `@binding(0x1Fu)` loses its suffix and prefix
  // and gives 31. A named constant, an operator expression or a different number of arguments
  // gives no value and no error.
  static std::optional<std::uint32_t> literal_index(const Module& m, const Attribute& a) {
    if (a.args.size() != 1 || m.exprs[a.args[0]].kind != ExprKind::int_literal) return std::nullopt;
    std::string_view digits = m.exprs[a.args[0]].text;
    while (!digits.empty() && (digits.back() == 'u' || digits.back() == 'i')) digits.remove_suffix(1);
    std::uint32_t value = 0;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
      digits.remove_prefix(2);
      base = 16;
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // Rejects what does not fit 32 bits, such as 4294967296, and text with characters left over
    // after the digits.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
  }

  // `var`'s optional template list: the address space, then the access mode.
  std::pair<std::string, std::string> var_template() {
    std::pair<std::string, std::string> out;
    if (peek().kind != TokenKind::template_start) return out;
    take();
    for (int i = 0; !error_ && peek().kind != TokenKind::template_end; ++i) {
      const auto word = expect_ident("an address space or access mode");
      if (!word) return out;
      (i == 0 ? out.first : out.second) = std::string(word->text);
      if (!accept(",")) break;
    }
    if (peek().kind == TokenKind::template_end) take();
    else fail_expected("`>`");
    return out;
  }

  void global_var(std::vector<Attribute> attrs) {
    // The attributes were taken before this call, so the declaration's span has to start at the
    // first `@` rather than at the current token.
    const std::uint32_t start = attrs.empty() ? peek().offset : attrs.front().span.offset;
    take();
    GlobalVar v;
    std::tie(v.address_space, v.access) = var_template();
    const auto name = expect_ident("a variable name");
    if (!name) return;
    v.name = std::string(name->text);
    if (accept(":")) v.type = type();
    if (accept("=")) v.initializer = expression();
    expect(";");
    for (const Attribute& a : attrs) {
      if (a.name == "binding") {
        // Set even if the argument is no literal, which lets a reader tell `@binding(N)` with a
        // named constant (flag set, `binding` empty) from a variable without the attribute.
        v.has_binding = true;
        v.binding = literal_index(module_, a);
      } else if (a.name == "group") {
        v.group = literal_index(module_, a);
      }
    }
    // The move has to follow the loop above, which still reads the attributes.
    v.attributes = std::move(attrs);
    v.span = since(start);
    module_.globals.push_back(std::move(v));
  }

  void global_const(std::vector<Attribute> attrs) {
    const std::uint32_t start = attrs.empty() ? peek().offset : attrs.front().span.offset;
    GlobalConst c;
    c.is_override = take().text == "override";
    const auto name = expect_ident("a constant name");
    if (!name) return;
    c.name = std::string(name->text);
    if (accept(":")) c.type = type();
    // An `override` may go without a value, while a `const` without one is an error.
    if (accept("=")) c.initializer = expression();
    else if (!c.is_override) fail_expected("`=`");
    expect(";");
    c.attributes = std::move(attrs);
    c.span = since(start);
    module_.consts.push_back(std::move(c));
  }

  void function_decl(std::vector<Attribute> attrs) {
    const std::uint32_t start = attrs.empty() ? peek().offset : attrs.front().span.offset;
    take();
    const auto name = expect_ident("a function name");
    if (!name || !expect("(")) return;
    FunctionDecl f;
    f.attributes = std::move(attrs);
    f.name = std::string(name->text);
    f.name_span = name->span();
    while (!error_ && !at_punct(")")) {
      const std::uint32_t param_start = peek().offset;
      Param p;
      p.attributes = attributes();
      const auto param = expect_ident("a parameter name");
      if (!param || !expect(":")) return;
      p.name = std::string(param->text);
      p.type = type();
      p.span = since(param_start);
      f.params.push_back(std::move(p));
      if (!accept(",")) break;
    }
    if (!expect(")")) return;
    if (accept("->")) {
      f.result_attributes = attributes();
      f.result = type();
    }
    if (error_) return;
    if (!at_punct("{")) return fail_expected("`{`");
    f.body = block();
    f.span = since(start);
    module_.functions.push_back(std::move(f));
  }

  // A type: an identifier with its optional template list.
  ExprId type() {
    if (peek().kind != TokenKind::ident) {
      fail_expected("a type");
      // A default node stands in for the missing type, so that callers storing the result hold a
      // real index into the arena.
      return add(Expr{});
    }
    return ident_expression();
  }

  // An identifier, its template list, and its call arguments when a `(` follows.
  ExprId ident_expression() {
    const Token name = take();
    Expr e;
    e.kind = ExprKind::ident;
    e.text = std::string(name.text);
    e.name_span = name.span();
    // The parser depends on the lexer to tell a template `<` from a less-than sign: in `a < b` the
    // token is punctuation, and the identifier ends before it.
    if (peek().kind == TokenKind::template_start) {
      take();
      while (!error_ && peek().kind != TokenKind::template_end) {
        e.template_args.push_back(expression());
        if (!accept(",")) break;
      }
      if (peek().kind == TokenKind::template_end) take();
      else fail_expected("`>`");
    }
    // A call keeps its template arguments beside its operands: `vec4<f32>(1.0)` becomes one `call`
    // node with `f32` in `template_args` and `1.0` in `operands`.
    if (at_punct("(")) {
      take();
      e.kind = ExprKind::call;
      while (!error_ && !at_punct(")")) {
        e.operands.push_back(expression());
        if (!accept(",")) break;
      }
      expect(")");
    }
    e.span = since(name.offset);
    return add(std::move(e));
  }

  // Precedence climbing: reads one operand, then takes operators for as long as they bind at least
  // as tightly as `min_precedence`. In `a + b * c - d` the `+` (9) asks for a right side of at
  // least 10, which takes `b * c` and stops at `-` (9); the loop then builds `(a + (b * c)) - d`.
  // The minimum must stay at 1 or above, since 0 marks a token that is no operator.
  ExprId expression(int min_precedence = 1) {
    const Nested level(*this);
    if (error_) return add(Expr{});
    ExprId left = unary();
    for (;;) {
      if (error_) return left;
      const int precedence = binary_precedence(peek());
      if (precedence < min_precedence) return left;
      const Token op = take();
      // Asking for one level more makes equal operators group to the left: in `a - b - c` the
      // inner call returns at the second `-`, as 9 is below 10, which gives `(a - b) - c`.
      const ExprId right = expression(precedence + 1);
      // Nodes are built as locals and their children looked up by index, because `add` may
      // reallocate the arena and leave a reference into it dangling.
      Expr e;
      e.kind = ExprKind::binary;
      e.text = std::string(op.text);
      e.operands = {left, right};
      e.span = span_join(module_.exprs[left].span, module_.exprs[right].span);
      left = add(std::move(e));
    }
  }

  // The operand is read down to its postfix chain before the operator's node is built, so
  // `-a.b[0]` negates `a.b[0]`. Repeated prefix operators recurse, each costing one level.
  ExprId unary() {
    const Nested level(*this);
    if (error_) return add(Expr{});
    if (peek().kind == TokenKind::punct &&
        (at_punct("-") || at_punct("!") || at_punct("~") || at_punct("*") || at_punct("&"))) {
      const Token op = take();
      const ExprId operand = unary();
      Expr e;
      e.kind = ExprKind::unary;
      e.text = std::string(op.text);
      e.operands = {operand};
      e.span = span_join(op.span(), module_.exprs[operand].span);
      return add(std::move(e));
    }
    return postfix(primary());
  }

  ExprId primary() {
    const Token& t = peek();
    if (t.kind == TokenKind::int_literal || t.kind == TokenKind::float_literal) {
      take();
      Expr e;
      e.kind = t.kind == TokenKind::int_literal ? ExprKind::int_literal : ExprKind::float_literal;
      e.text = std::string(t.text);
      e.span = e.name_span = t.span();
      return add(std::move(e));
    }
    // Both words are identifiers to the lexer, so this test has to come before the general
    // identifier branch, which would turn them into names.
    if (t.kind == TokenKind::ident && (t.text == "true" || t.text == "false")) {
      take();
      Expr e;
      e.kind = ExprKind::bool_literal;
      e.text = std::string(t.text);
      e.span = e.name_span = t.span();
      return add(std::move(e));
    }
    if (t.kind == TokenKind::ident) return ident_expression();
    // Parentheses leave no node: the grouping lives in the tree's shape alone. The inner span
    // excludes them too, so the span of `(a + b) * c` starts at `a`.
    if (at_punct("(")) {
      take();
      const ExprId inner = expression();
      expect(")");
      return inner;
    }
    fail_expected("an expression");
    return add(Expr{});
  }

  // Each round wraps the result so far: `a.b[0]` gives a `member` node over `a`, then an `index`
  // node over that. This loop does not recurse along the chain, so its length is bounded by the
  // depth check in `add`.
  ExprId postfix(ExprId base) {
    for (;;) {
      if (error_) return base;
      if (at_punct("[")) {
        take();
        const ExprId index = expression();
        expect("]");
        Expr e;
        e.kind = ExprKind::index;
        e.operands = {base, index};
        e.span = since(module_.exprs[base].span.offset);
        base = add(std::move(e));
      } else if (at_punct(".")) {
        take();
        const auto member = expect_ident("a member name");
        if (!member) return base;
        Expr e;
        e.kind = ExprKind::member;
        e.text = std::string(member->text);
        e.name_span = member->span();
        e.operands = {base};
        e.span = since(module_.exprs[base].span.offset);
        base = add(std::move(e));
      } else {
        return base;
      }
    }
  }

  StmtId block() {
    const std::uint32_t start = peek().offset;
    Stmt s;
    s.kind = StmtKind::block;
    if (!expect("{")) return add(std::move(s));
    while (!error_ && !at_punct("}")) {
      // Without this test `statement` would run at the end of the text and report a missing
      // expression instead of the missing brace. The `expect` after the loop fails as well, but
      // the first message stands.
      if (peek().kind == TokenKind::end) {
        fail_expected("`}`");
        break;
      }
      s.children.push_back(statement());
    }
    expect("}");
    s.span = since(start);
    return add(std::move(s));
  }

  // Serves both scopes: `global_decl` files the index under `const_asserts`, while `statement`
  // returns it as a child of the enclosing block.
  StmtId const_assert_statement() {
    const std::uint32_t start = take().offset;
    Stmt s;
    s.kind = StmtKind::const_assert;
    s.exprs.push_back(expression());
    expect(";");
    s.span = since(start);
    return add(std::move(s));
  }

  // `let`, `const` or `var` with its name, type and initialiser, without the `;`.
  StmtId declaration() {
    const Token keyword = take();
    Stmt s;
    s.kind = keyword.text == "let"     ? StmtKind::let_decl
             : keyword.text == "const" ? StmtKind::const_decl
                                       : StmtKind::var_decl;
    if (s.kind == StmtKind::var_decl) s.text = var_template().first;
    const auto name = expect_ident("a variable name");
    if (!name) return add(std::move(s));
    s.name = std::string(name->text);
    if (accept(":")) s.type = type();
    if (accept("=")) s.exprs.push_back(expression());
    else if (s.kind != StmtKind::var_decl) fail_expected("`=`");
    s.span = since(keyword.offset);
    return add(std::move(s));
  }

  // An assignment, increment, decrement or call, without the `;` (also a `for` loop's parts).
  StmtId simple_statement() {
    const std::uint32_t start = peek().offset;
    Stmt s;
    // Has to come before the general case, where `_` would be read as a plain name and the
    // statement would become an `assign`.
    if (at_word("_") && at_punct("=", 1)) {
      take();
      take();
      s.kind = StmtKind::phony_assign;
      s.exprs.push_back(expression());
      s.span = since(start);
      return add(std::move(s));
    }
    // Reads a target such as `*p` or `a[i].x` without going on to binary operators, which have no
    // place left of an assignment. With no assignment or step operator after it, the expression
    // must be a call to stand alone.
    const ExprId target = unary();
    if (error_) return add(std::move(s));
    if (accept("=")) {
      s.kind = StmtKind::assign;
      s.exprs = {target, expression()};
    } else if (peek().kind == TokenKind::punct && is_compound_assign(peek().text)) {
      s.kind = StmtKind::compound_assign;
      s.text = std::string(take().text);
      s.exprs = {target, expression()};
    } else if (accept("++")) {
      s.kind = StmtKind::increment;
      s.exprs = {target};
    } else if (accept("--")) {
      s.kind = StmtKind::decrement;
      s.exprs = {target};
    } else if (module_.exprs[target].kind == ExprKind::call) {
      s.kind = StmtKind::call;
      s.exprs = {target};
    } else {
      fail_expected("`=`");
    }
    s.span = since(start);
    return add(std::move(s));
  }

  StmtId statement() {
    const Nested level(*this);
    if (error_) return add(Stmt{});
    const std::uint32_t start = peek().offset;
    attributes();  // statement attributes (`@diagnostic`) change no meaning here
    if (error_) return add(Stmt{});
    if (accept(";")) {
      Stmt s;
      s.span = since(start);
      return add(std::move(s));
    }
    if (at_punct("{")) return block();
    if (at_word("return")) {
      take();
      Stmt s;
      s.kind = StmtKind::return_value;
      if (!at_punct(";")) s.exprs.push_back(expression());
      expect(";");
      s.span = since(start);
      return add(std::move(s));
    }
    // The declaration's span is closed before the `;` is taken, as is that of a simple statement;
    // a `return` or `break` includes its `;`.
    if (at_word("let") || at_word("const") || at_word("var")) {
      const StmtId s = declaration();
      expect(";");
      return s;
    }
    if (at_word("const_assert")) return const_assert_statement();
    if (at_word("if")) return if_statement();
    if (at_word("switch")) return switch_statement();
    if (at_word("loop")) {
      take();
      const StmtId body = block();
      Stmt s;
      s.kind = StmtKind::loop;
      // The statements are copied up from the block, so the `loop` node holds them directly. The
      // block's own node stays in the arena with the same children and no parent, so a pass over
      // all of `stmts`, rather than from the function bodies down, meets these children under two
      // nodes. `continuing` does the same.
      s.children = module_.stmts[body].children;
      s.span = since(start);
      return add(std::move(s));
    }
    if (at_word("continuing")) {
      take();
      const StmtId body = block();
      Stmt s;
      s.kind = StmtKind::continuing;
      s.children = module_.stmts[body].children;
      s.span = since(start);
      return add(std::move(s));
    }
    if (at_word("for")) return for_statement();
    if (at_word("while")) {
      take();
      Stmt s;
      s.kind = StmtKind::while_loop;
      s.exprs.push_back(expression());
      s.children.push_back(block());
      s.span = since(start);
      return add(std::move(s));
    }
    if (at_word("break")) {
      take();
      Stmt s;
      s.kind = StmtKind::break_loop;
      if (at_word("if")) {
        take();
        s.kind = StmtKind::break_if;
        s.exprs.push_back(expression());
      }
      expect(";");
      s.span = since(start);
      return add(std::move(s));
    }
    if (at_word("continue") || at_word("discard")) {
      Stmt s;
      s.kind = take().text == "continue" ? StmtKind::continue_loop : StmtKind::discard;
      expect(";");
      s.span = since(start);
      return add(std::move(s));
    }
    const StmtId s = simple_statement();
    expect(";");
    return s;
  }

  // An `else if` chain recurses here without passing through `statement`, so each link counts as
  // a level of its own.
  StmtId if_statement() {
    const Nested level(*this);
    if (error_) return add(Stmt{});
    const std::uint32_t start = take().offset;
    Stmt s;
    s.kind = StmtKind::if_else;
    // A `{` is no binary operator, so the condition ends in front of the block whether or not it
    // is parenthesised. `while` and `switch` rely on this too.
    s.exprs.push_back(expression());
    s.children.push_back(block());
    if (!error_ && at_word("else")) {
      take();
      s.children.push_back(at_word("if") ? if_statement() : block());
    }
    s.span = since(start);
    return add(std::move(s));
  }

  StmtId switch_statement() {
    const std::uint32_t start = take().offset;
    Stmt s;
    s.kind = StmtKind::switch_select;
    s.exprs.push_back(expression());
    attributes();
    if (!expect("{")) return add(std::move(s));
    while (!error_ && !at_punct("}")) {
      const std::uint32_t clause_start = peek().offset;
      Stmt clause;
      clause.kind = StmtKind::case_clause;
      if (at_word("default")) {
        take();
        clause.has_default = true;
      } else if (at_word("case")) {
        take();
        while (!error_ && !at_punct(":") && !at_punct("{")) {
          // `default` is an identifier and would otherwise be read as a named selector. `case 1,
          // default` therefore yields one expression, with `has_default` set.
          if (at_word("default")) {
            take();
            clause.has_default = true;
          } else {
            clause.exprs.push_back(expression());
          }
          if (!accept(",")) break;
        }
      } else {
        fail_expected("`case` or `default`");
        break;
      }
      // The colon is optional, which is why the selector loop stops at `{` as well as at `:`.
      accept(":");
      clause.children.push_back(block());
      clause.span = since(clause_start);
      s.children.push_back(add(std::move(clause)));
    }
    expect("}");
    s.span = since(start);
    return add(std::move(s));
  }

  StmtId for_statement() {
    const std::uint32_t start = take().offset;
    Stmt s;
    s.kind = StmtKind::for_loop;
    if (!expect("(")) return add(std::move(s));
    if (!at_punct(";")) {
      // Both helpers leave the `;` untouched, so the `expect` below can take it for every form of
      // the header, an empty first part included.
      s.init = (at_word("let") || at_word("const") || at_word("var")) ? declaration() : simple_statement();
    }
    expect(";");
    // For `for (;;)` all three parts are absent: `init` and `update` are unset and `exprs` is
    // empty, so a reader must check before taking `exprs[0]`.
    if (!error_ && !at_punct(";")) s.exprs.push_back(expression());
    expect(";");
    if (!error_ && !at_punct(")")) s.update = simple_statement();
    expect(")");
    if (error_) return add(std::move(s));
    s.children.push_back(block());
    s.span = since(start);
    return add(std::move(s));
  }
};

}  // namespace wgsl_parser_detail

// A lexer error is passed on unchanged before any parsing starts. The tree copies its names and
// literals into strings of its own, so the module does not depend on `text` after the return.
std::expected<Module, Error> parse_module(std::string_view text) {
  auto tokens = tokenize(text);
  if (!tokens) return std::unexpected(tokens.error());
  return wgsl_parser_detail::Parser(std::move(*tokens)).run();
}

}  // namespace vesk_render::wgsl
