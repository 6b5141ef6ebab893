// Build constants defined by vite.config.ts.
declare const __APP_VERSION__: string;
declare const __APP_BUILD__: string;
declare const __SOURCE_COMMIT__: string;
declare const __PRODUCT_TOKEN__: string;
declare const __CLOUD_URL__: string;
declare const __PRIVACY_URL__: string;
