// The fake cloud's test certificate authority and server certificate, made with the
// openssl command line the first time a state folder is used and loaded afterwards.
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

// Returns { caFile, key, cert } for a server on 127.0.0.1 and localhost.
export function ensureCertificates(stateDir) {
  const caFile = join(stateDir, 'ca.pem');
  const keyFile = join(stateDir, 'server-key.pem');
  const certFile = join(stateDir, 'server.pem');
  if (!existsSync(caFile) || !existsSync(keyFile) || !existsSync(certFile)) {
    const curve = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
    openssl(['req', '-x509', ...curve, '-keyout', 'ca-key.pem', '-out', 'ca.pem', '-days', '30',
      '-subj', '/CN=Qorvex Test CA', '-addext', 'basicConstraints=critical,CA:TRUE',
      '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], stateDir);
    openssl(['req', ...curve, '-keyout', 'server-key.pem', '-out', 'server.csr', '-subj', '/CN=127.0.0.1'], stateDir);
    writeFileSync(join(stateDir, 'server-ext.cnf'),
      'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n');
    openssl(['x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca-key.pem', '-CAcreateserial',
      '-out', 'server.pem', '-days', '30', '-extfile', 'server-ext.cnf'], stateDir);
  }
  return { caFile, key: readFileSync(keyFile), cert: readFileSync(certFile) };
}
