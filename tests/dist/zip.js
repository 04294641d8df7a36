'use strict';
// Reads a zip archive the way a DOS unzipper does: from the central
// directory, each entry checked against its local header and its CRC.

const zlib = require('zlib');
// zip's CRC-32 is PNG's
const { crc32 } = require('../../emulator/png');

class ZipError extends Error {}

// DOS date and time words as seconds since 1970, read as UTC.
function dosTime(date, time) {
  return Date.UTC(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31,
    time >> 11, (time >> 5) & 63, (time & 31) * 2) / 1000;
}

// Returns [{ name, data, method, time, extra, externalAttrs, isDir }] in the
// order of the central directory.
function readZip(buf) {
  const b = Buffer.from(buf);
  const eocd = b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  if (eocd < 0 || eocd + 22 > b.length) throw new ZipError('no end of central directory: not a zip archive');
  const count = b.readUInt16LE(eocd + 10);
  let p = b.readUInt32LE(eocd + 16);
  const entries = [];
  for (let i = 0; i < count; i++) {
    if (b.readUInt32LE(p) !== 0x02014b50) throw new ZipError(`central directory entry ${i + 1} is damaged`);
    const method = b.readUInt16LE(p + 10);
    const time = b.readUInt16LE(p + 12);
    const date = b.readUInt16LE(p + 14);
    const crc = b.readUInt32LE(p + 16);
    const csize = b.readUInt32LE(p + 20);
    const size = b.readUInt32LE(p + 24);
    const nameLen = b.readUInt16LE(p + 28);
    const extraLen = b.readUInt16LE(p + 30);
    const commentLen = b.readUInt16LE(p + 32);
    const externalAttrs = b.readUInt32LE(p + 38);
    const local = b.readUInt32LE(p + 42);
    const name = b.toString('latin1', p + 46, p + 46 + nameLen);
    const extra = b.subarray(p + 46 + nameLen, p + 46 + nameLen + extraLen);
    p += 46 + nameLen + extraLen + commentLen;

    if (b.readUInt32LE(local) !== 0x04034b50) throw new ZipError(`${name}: no local header`);
    const start = local + 30 + b.readUInt16LE(local + 26) + b.readUInt16LE(local + 28);
    const raw = b.subarray(start, start + csize);
    let data;
    if (method === 0) data = Buffer.from(raw);
    else if (method === 8) data = zlib.inflateRawSync(raw);
    else throw new ZipError(`${name}: compression method ${method}, which DOS unzippers do not know`);
    if (data.length !== size || crc32(data) !== crc) throw new ZipError(`${name}: size or CRC does not match`);
    entries.push({
      name, data, method, time: dosTime(date, time), extra, externalAttrs, isDir: name.endsWith('/'),
    });
  }
  return entries;
}

module.exports = { readZip, ZipError };
