'use strict';
// The JavaScript files' import graph (require and import of relative
// paths): no file outside tests/ reaches into tests/, and no circle.

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');

const REPO = path.resolve(__dirname, '..', '..');
// Folders of installed or made files, not of the tree's own code.
const SKIP = /^(node_modules|\.git|\.node|dist|build.*)$/;

function jsFiles(dir, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    if (e.isDirectory() && !SKIP.test(e.name)) jsFiles(path.join(dir, e.name), out);
    else if (e.isFile() && /\.(c|m)?js$/.test(e.name)) out.push(path.join(dir, e.name));
  }
  return out;
}

// The file a relative specifier names, as Node resolves it, or null.
function resolve(from, spec) {
  const base = path.resolve(path.dirname(from), spec);
  for (const f of [base, `${base}.js`, `${base}.json`, path.join(base, 'index.js')]) {
    if (fs.existsSync(f) && fs.statSync(f).isFile()) return f;
  }
  return null;
}

// Relative specifiers of require('...'), import ... from '...' and
// import('...') in a source text.
function specifiers(text) {
  const out = [];
  for (const m of text.matchAll(/\brequire\s*\(\s*(['"`])(\.{1,2}\/[^'"`]*)\1\s*\)|\bimport\s*(?:\(\s*|[^'"();]*?\bfrom\s*)(['"])(\.{1,2}\/[^'"]*)\3/g)) {
    out.push(m[2] || m[4]);
  }
  return out;
}

// { file: [file it requires] } over the tree, files relative to `root`.
function importGraph(root) {
  const graph = {};
  for (const file of jsFiles(root)) {
    const rel = path.relative(root, file);
    graph[rel] = [];
    for (const spec of specifiers(fs.readFileSync(file, 'utf8'))) {
      const target = resolve(file, spec);
      if (target) graph[rel].push(path.relative(root, target));
    }
  }
  return graph;
}

// The first circle found, as [a, b, ..., a], or null.
function findCircle(graph) {
  const state = new Map(); // 1 on the path, 2 done
  const stack = [];
  const visit = (node) => {
    state.set(node, 1);
    stack.push(node);
    for (const next of graph[node] || []) {
      if (state.get(next) === 1) return [...stack.slice(stack.indexOf(next)), next];
      if (!state.has(next)) {
        const found = visit(next);
        if (found) return found;
      }
    }
    stack.pop();
    state.set(node, 2);
    return null;
  };
  for (const node of Object.keys(graph)) {
    if (!state.has(node)) {
      const found = visit(node);
      if (found) return found;
    }
  }
  return null;
}

// The edges from outside tests/ into it, as 'a -> b'.
const intoTests = (graph) => Object.entries(graph).flatMap(([from, tos]) => tos
  .filter((to) => !from.startsWith(`tests${path.sep}`) && to.startsWith(`tests${path.sep}`))
  .map((to) => `${from} -> ${to}`));

test('the reading of specifiers and the two checks, on a made-up graph', () => {
  assert.deepStrictEqual(specifiers(`const a = require('./a'); const { b } = require("../b/c.js");
    require('fs'); import x from './x.mjs'; import('./y');`),
  ['./a', '../b/c.js', './x.mjs', './y']);
  assert.deepStrictEqual(findCircle({ a: ['b'], b: ['c'], c: ['b'], d: [] }), ['b', 'c', 'b']);
  assert.strictEqual(findCircle({ a: ['b', 'c'], b: ['c'], c: [] }), null);
  const sep = path.sep;
  assert.deepStrictEqual(intoTests({ [`bench${sep}x.js`]: [`tests${sep}y.js`], [`tests${sep}z.js`]: [`tests${sep}y.js`] }),
    [`bench${sep}x.js -> tests${sep}y.js`]);
});

const graph = importGraph(REPO);

test('no file outside tests/ requires a file under tests/', () => {
  assert.ok(graph[path.join('emulator', 'index.js')].length > 3, 'the graph holds the emulator layer\'s requires');
  assert.deepStrictEqual(intoTests(graph), []);
});

test('the import graph has no circle', () => {
  const circle = findCircle(graph);
  assert.strictEqual(circle && circle.join(' -> '), null);
});
