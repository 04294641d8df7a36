// The page's settings in its link: #program=raster&cycles=3000, and
// &core=dosbox for the smaller core. A setting missing or unknown in the
// link takes its default, so every link opens something that plays.
// `choices`: { programs: [name], cycles: [number], cores: [name],
// defaultCycles, defaultCore }; the first program is the default one.
function readLink(hash, choices) {
  const text = hash.replace(/^#/, '');
  // A bare program name (#mousestat) is a link of an older page.
  const params = new URLSearchParams(choices.programs.includes(text) ? `program=${text}` : text);
  const program = params.get('program');
  const cycles = Number(params.get('cycles'));
  const core = params.get('core');
  return {
    program: choices.programs.includes(program) ? program : choices.programs[0],
    cycles: choices.cycles.includes(cycles) ? cycles : choices.defaultCycles,
    core: choices.cores.includes(core) ? core : choices.defaultCore,
  };
}

// The hash of a link to `settings`; the default core is left out.
function linkHash({ program, cycles, core }, { defaultCore }) {
  const params = new URLSearchParams({ program, cycles: String(cycles) });
  if (core !== defaultCore) params.set('core', core);
  return `#${params}`;
}

export { readLink, linkHash };
