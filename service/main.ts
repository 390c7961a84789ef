import { serviceConfig } from './config';
import { createService } from './service';

const config = serviceConfig(process.env);
const service = await createService(config);
console.log(`tessalock-service: listening on ${service.url} with the database ${config.db}`);

for (const signal of ['SIGINT', 'SIGTERM'] as const) {
  process.once(signal, () => void service.close().then(() => process.exit(0)));
}
