// Lint rules for the web client, the desktop pages, the reference service and
// the end-to-end helpers written in TypeScript.
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/', 'dist-web/', 'build/', 'build-*/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx,js,mjs}'],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_' },
      ],
    },
  },
  {
    // web/app is the root that routes to every screen: it may use any module,
    // and no module may use it back. What pages share lives below them, in
    // web/pageKit and web/ui. Only the two entry scripts mount the root.
    files: ['**/*.{ts,tsx,js,mjs}'],
    ignores: ['web/app/**', 'web/browser/main.tsx', 'web/host/main.tsx'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '^(\\.\\./)+(web/)?app(/|$)',
              message:
                'Only the root uses web/app; shared page parts live in web/pageKit or web/ui.',
            },
          ],
        },
      ],
      'no-restricted-syntax': [
        'error',
        {
          selector:
            ':matches(ImportExpression, CallExpression[callee.object.name="vi"]) > Literal[value=/^(\\.\\.\\/)+(web\\/)?app(\\/|$)/]',
          message: 'Only the root uses web/app; shared page parts live in web/pageKit or web/ui.',
        },
      ],
    },
  },
);
