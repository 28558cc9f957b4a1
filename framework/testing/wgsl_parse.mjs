// Parses a WGSL file with the pinned wgsl_reflect package and prints one line per module-scope
// declaration ("const NAME", "var NAME", "struct NAME", "function NAME"). A syntax check only:
// the package is no validator (it reads hexadecimal float literals as 0 and checks no types),
// so shaders are still compiled for real by the GPU tests.
//
// node framework/testing/wgsl_parse.mjs FILE
import { readFileSync } from "node:fs";
import { WgslParser, WgslReflect } from "wgsl_reflect/wgsl_reflect.module.js";

const text = readFileSync(process.argv[2], "utf8");
const ast = new WgslParser().parse(text);
const reflect = new WgslReflect(text);
const lines = [`statements ${ast.length}`];
for (const node of ast) lines.push(`${node.astNodeType} ${node.name}`);
for (const f of reflect.functions) lines.push(`reflected-function ${f.name}`);
process.stdout.write(lines.join("\n") + "\n");
