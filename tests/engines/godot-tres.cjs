// A reader of Godot 4's text resource format (.tres), written from Godot's documentation of the
// format: bracketed section headings with key=value attributes, each followed by "key = value"
// properties whose values are Godot's Variant literals (numbers, "strings", &"string names",
// true/false/null, constructors such as Rect2(0, 0, 8, 8) or SubResource("id"), [arrays] and
// {dictionaries}). Comments start with ";". Anything else is an error naming the line.
'use strict';

function tokenize(text) {
  const tokens = [];
  let line = 1;
  for (let i = 0; i < text.length;) {
    const c = text[i];
    if (c === '\n') { line++; i++; continue; }
    if (/\s/.test(c)) { i++; continue; }
    if (c === ';') { while (i < text.length && text[i] !== '\n') i++; continue; }
    if ('[]{}(),:='.includes(c)) { tokens.push({ kind: c, line }); i++; continue; }
    if (c === '"' || (c === '&' && text[i + 1] === '"')) {
      const stringName = c === '&';
      i += stringName ? 2 : 1;
      let value = '';
      for (;;) {
        if (i >= text.length) throw new Error(`line ${line}: unterminated string`);
        const d = text[i++];
        if (d === '"') break;
        if (d === '\n') line++;
        if (d !== '\\') { value += d; continue; }
        const e = text[i++];
        if (e === 'u') { value += String.fromCharCode(parseInt(text.slice(i, i + 4), 16)); i += 4; }
        else value += { n: '\n', t: '\t', r: '\r', '"': '"', '\\': '\\', b: '\b', f: '\f' }[e] ?? e;
      }
      // Strings are bytes of UTF-8 in the file; read back as text.
      tokens.push({ kind: stringName ? 'stringname' : 'string', value: Buffer.from(value, 'latin1').toString('utf8'), line });
      continue;
    }
    const number = /^[-+]?(\d+\.?\d*([eE][-+]?\d+)?|\.\d+|inf|nan)/.exec(text.slice(i, i + 40));
    if (number && /[-+\d.]/.test(c)) { tokens.push({ kind: 'number', value: Number(number[0]), text: number[0], line }); i += number[0].length; continue; }
    const word = /^[A-Za-z_][A-Za-z0-9_/.]*/.exec(text.slice(i, i + 200));
    if (word) { tokens.push({ kind: 'word', value: word[0], line }); i += word[0].length; continue; }
    throw new Error(`line ${line}: unexpected "${c}"`);
  }
  return tokens;
}

function parseTres(text) {
  const tokens = tokenize(text);
  let at = 0;
  const peek = (offset = 0) => tokens[at + offset] || { kind: 'end', line: 'end' };
  const expect = (kind) => {
    const t = peek();
    if (t.kind !== kind) throw new Error(`line ${t.line}: expected "${kind}", found "${t.value ?? t.kind}"`);
    at++;
    return t;
  };

  function value() {
    const t = peek();
    if (t.kind === 'number') { at++; return t.value; }
    if (t.kind === 'string') { at++; return t.value; }
    if (t.kind === 'stringname') { at++; return { stringName: t.value }; }
    if (t.kind === '[') {
      at++;
      const items = [];
      while (peek().kind !== ']') { items.push(value()); if (peek().kind === ',') at++; else break; }
      expect(']');
      return items;
    }
    if (t.kind === '{') {
      at++;
      const entries = {};
      while (peek().kind !== '}') {
        const key = value();
        expect(':');
        entries[typeof key === 'object' ? key.stringName : key] = value();
        if (peek().kind === ',') at++; else break;
      }
      expect('}');
      return entries;
    }
    if (t.kind === 'word') {
      at++;
      if (t.value === 'true' || t.value === 'false') return t.value === 'true';
      if (t.value === 'null') return null;
      expect('(');
      const args = [];
      while (peek().kind !== ')') { args.push(value()); if (peek().kind === ',') at++; else break; }
      expect(')');
      return { type: t.value, args };
    }
    throw new Error(`line ${t.line}: expected a value, found "${t.kind}"`);
  }

  const sections = [];
  while (peek().kind !== 'end') {
    const open = expect('[');
    const section = { tag: expect('word').value, attributes: {}, properties: {}, line: open.line };
    while (peek().kind === 'word') {
      const key = expect('word').value;
      expect('=');
      section.attributes[key] = value();
    }
    expect(']');
    while (peek().kind === 'word' && peek(1).kind === '=') {
      const key = expect('word').value;
      expect('=');
      section.properties[key] = value();
    }
    sections.push(section);
  }
  return sections;
}

module.exports = { parseTres };
