// The module-scope declarations of a WGSL file as the pinned wgsl_reflect package parses them, one
// line each, in the form the front end's tests print their own:
//   struct NAME member:TYPE ...
//   var NAME ADDRESS_SPACE ACCESS TYPE GROUP BINDING     ("-" for what is absent)
//   function NAME param:TYPE ... -> TYPE
// Types are written `name<format, count, access>` with the parts that are present.
//
// node framework/gpu_render/tests/wgsl_declarations.mjs FILE
import { readFileSync } from "node:fs";
import { WgslParser } from "wgsl_reflect/wgsl_reflect.module.js";

const typeText = (t) => {
  if (!t) return "-";
  const parts = [];
  if (t.format) parts.push(typeText(t.format));
  if (t.count) parts.push(String(t.count));
  if (t.access) parts.push(t.access);
  return parts.length ? `${t.name}<${parts.join(", ")}>` : t.name;
};
const attribute = (node, name) => {
  const found = (node.attributes || []).find((a) => a.name === name);
  return found ? String(found.value) : "-";
};

const lines = [];
for (const node of new WgslParser().parse(readFileSync(process.argv[2], "utf8"))) {
  if (node.astNodeType === "struct") {
    lines.push(["struct", node.name, ...node.members.map((m) => `${m.name}:${typeText(m.type)}`)].join(" "));
  } else if (node.astNodeType === "var") {
    lines.push(["var", node.name, node.storage || "-", node.access || "-", typeText(node.type),
                attribute(node, "group"), attribute(node, "binding")].join(" "));
  } else if (node.astNodeType === "function") {
    lines.push(["function", node.name, ...node.args.map((a) => `${a.name}:${typeText(a.type)}`), "->",
                typeText(node.returnType)].join(" "));
  }
}
process.stdout.write(lines.join("\n") + "\n");
