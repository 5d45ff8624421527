// The fake document store checked against the official Node.js client in
// REST mode, with our own client (the peer program) on the other side.
//
//   node check.js <fake-cloud binary> <peer binary>

'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const { Firestore, FieldValue, Timestamp } = require('@google-cloud/firestore');
const { OAuth2Client } = require('google-auth-library');

const [fakeCloud, peer] = process.argv.slice(2);
const projectId = 'talloracloud';

function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(fakeCloud, ['--port', '0', '--strict'], { stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      const match = seen.match(/escuchando en (http:\/\/127\.0\.0\.1:(\d+))/);
      if (match) resolve({ child, baseUrl: match[1], port: Number(match[2]) });
    });
    child.on('exit', (code) => reject(new Error(`fake-cloud ended with ${code}`)));
  });
}

// REST mode may hand the HTTP error on as it came (status 409 with the
// store's JSON body) instead of mapping it to the gRPC code.
function storeError(grpcCode, status) {
  return (error) => error.code === grpcCode || (typeof error.message === 'string' && error.message.includes(`"status":"${status}"`));
}

function peerRun(mode, baseUrl, path) {
  return execFileSync(peer, [mode, baseUrl, path], { encoding: 'utf8' }).trim();
}

async function main() {
  const { child, baseUrl, port } = await startServer();
  try {
    // REST mode asks for machine credentials unless it is handed a client.
    const authClient = new OAuth2Client();
    authClient.setCredentials({ access_token: 'conformance-token', expiry_date: Date.now() + 3600 * 1000 });
    const db = new Firestore({ projectId, host: '127.0.0.1', port, ssl: false, preferRest: true, authClient });

    // 1. What our client wrote reads back with the same values.
    peerRun('write', baseUrl, 'conformidad/desde_cpp');
    const written = await db.doc('conformidad/desde_cpp').get();
    assert.ok(written.exists, 'document written by the peer is found');
    const data = written.data();
    assert.equal(data.entero, 42);
    assert.equal(data.decimal, 2.5);
    assert.equal(data.redondo, 3);
    assert.ok(data.hora instanceof Timestamp);
    assert.equal(data.hora.toDate().toISOString(), '2026-08-01T12:30:15.250Z');
    assert.deepEqual(data.mapa, { z: 1, a: 'b' });
    assert.deepEqual(Object.keys(data.mapa), ['z', 'a']);
    assert.deepEqual(data.lista, [1, 'dos', 3.5]);
    assert.equal(data['pagos_tarjeta_de_crédito'], 1500);
    assert.equal(data.nulo, null);
    assert.equal(data.activo, true);
    assert.ok(written.readTime && written.createTime && written.updateTime);

    // 2. What the official client writes, our client reads alike.
    const ref = db.doc('conformidad/desde_node');
    await ref.create({ cantidad: 1, total: 10.5, nota: 'ñandú', anidado: { a: 1, b: 2 } });
    await assert.rejects(ref.create({ otra: 1 }), storeError(6, 'ALREADY_EXISTS'), 'create of an existing document');
    await ref.set({ anidado: { b: 3 }, cantidad: FieldValue.increment(2), total: FieldValue.increment(0.25),
      visto: FieldValue.serverTimestamp() }, { merge: true });
    await ref.update({ 'pagos_tarjeta_de_crédito': FieldValue.increment(100), nota: 'actualizada' });
    await assert.rejects(db.doc('conformidad/no_existe').update({ a: 1 }), storeError(5, 'NOT_FOUND'),
      'update of a missing document');
    const ours = JSON.parse(peerRun('read', baseUrl, 'conformidad/desde_node'));
    assert.deepEqual(ours.cantidad, { integerValue: '3' });
    assert.deepEqual(ours.total, { doubleValue: 10.75 });
    assert.deepEqual(ours.nota, { stringValue: 'actualizada' });
    assert.deepEqual(ours.anidado, { mapValue: { fields: { a: { integerValue: '1' }, b: { integerValue: '3' } } } });
    assert.deepEqual(ours['pagos_tarjeta_de_crédito'], { integerValue: '100' });
    assert.match(ours.visto.timestampValue, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z$/);
    const theirs = (await ref.get()).data();
    assert.equal(theirs.cantidad, 3);
    assert.ok(theirs.visto instanceof Timestamp);

    // 3. A missing document.
    const missing = await db.doc('conformidad/nadie').get();
    assert.equal(missing.exists, false);
    assert.equal(peerRun('read', baseUrl, 'conformidad/nadie'), 'null');

    // 4. A where/orderBy/limit query.
    const devices = db.collection('negocios/b1/dispositivos');
    for (const [id, estado, n] of [['d1', 'pendiente', 1], ['d2', 'aprobado', 2], ['d3', 'pendiente', 3], ['d4', 'pendiente', 4]]) {
      await devices.doc(id).set({ estado, n });
    }
    const result = await devices.where('estado', '==', 'pendiente').where('n', '>=', 2).orderBy('n', 'desc').limit(1).get();
    assert.deepEqual(result.docs.map((doc) => doc.id), ['d4']);
    const some = await devices.where('estado', 'in', ['aprobado']).get();
    assert.deepEqual(some.docs.map((doc) => doc.id), ['d2']);
    const none = await devices.where('estado', '==', 'rechazado').get();
    assert.equal(none.size, 0);

    await db.terminate();
    console.log('conformance: every check passed');
  } finally {
    child.kill();
  }
}

main().catch((error) => {
  console.error('conformance: FAILED');
  console.error(error);
  process.exit(1);
});
